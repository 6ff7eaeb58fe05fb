#pragma once

#include <QObject>

// The platform's way of keeping the computer and its display awake while the player runs.
class BaseTools : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseTools)

public:
    BaseTools() = default;

    virtual void keep_awake();
};
