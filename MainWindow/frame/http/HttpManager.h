#pragma once

#include <QObject>

namespace zr {

// The framework's Qt network HTTP client.
class HttpManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpManager)

public:
    explicit HttpManager(QObject* parent = nullptr);
};

} // namespace zr
