#pragma once

#include <QList>
#include <QObject>

class StudentData;

// The logged-in accounts, at most one per user name. Held by GData. Records are never
// destroyed: pages, trees and playback may still point into one that a new login replaced.
class UserData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserData)

public:
    explicit UserData(QObject* parent = nullptr);

    StudentData* find_student(const QString& user_name) const;
    // Lists a freshly logged-in account, replacing one of the same name, and fetches its library.
    void add_student(StudentData* data);

    QList<StudentData*> students;

signals:
    // An account's library has arrived; `update` when it replaced a listed account.
    void sg_student(const QString& user_name, bool update);

public slots:
    void slot_get_list(StudentData* data, bool update);
};
