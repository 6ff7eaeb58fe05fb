#include "HttpManager.h"

namespace zr {

HttpManager::HttpManager(QObject* parent)
    : QObject(parent)
{
}

} // namespace zr
