#pragma once

#include <QHash>
#include <QList>
#include <QListWidget>
#include <QString>

class StudentData;
class StudentItemForm;

// The accounts, one row each, saved in the settings with their passwords protected. The list
// does not own the records.
class StudentList final : public QListWidget
{
    Q_OBJECT

public:
    explicit StudentList(QWidget* parent = nullptr);

    // Adds or updates the row of an account: after a login, or for a saved one.
    void add_student(StudentData* account);
    void save_accounts();

signals:
    void sg_student(const QString& user_name, bool update);
    // The saved password of a saved account could not be read; the user must type it again.
    void sg_password_needed(const QString& user_name);

public slots:
    void slot_add_item(StudentItemForm* row);
    void slot_itemClicked(QListWidgetItem* item);
    void slot_delay_login();
    void slot_delete(QListWidgetItem* item);

private:
    // The text saved for a password, protected once per password.
    struct SavedPassword
    {
        QString password;
        QString element;
    };

    void make_current(StudentItemForm* row);
    void ask_password(const QString& user_name);
    void row_for(StudentData* account, StudentItemForm* reused);
    QString saved_element(const StudentData* account);

    StudentItemForm* m_current = nullptr;
    QList<StudentData*> m_accounts;
    QHash<QString, SavedPassword> m_saved;
};
