#pragma once

#include <QObject>

// The logged-in student accounts.
class UserData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserData)

public:
    explicit UserData(QObject* parent = nullptr);
};
