#include "UserData.h"

UserData::UserData(QObject* parent)
    : QObject(parent)
{
}
