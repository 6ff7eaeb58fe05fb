#pragma once

#include <QWidget>

class StudentAddForm;

namespace Ui {
class StudentForm;
}

// The accounts window: the list of accounts, or an empty page, and the add button.
class StudentForm final : public QWidget
{
    Q_OBJECT

public:
    explicit StudentForm(QWidget* parent = nullptr);
    ~StudentForm() override;

    // The list page when there are rows, else the empty page.
    void update_page();

signals:
    void sg_userText(const QString& user_name);
    void sg_student(const QString& user_name, bool update);

public slots:
    void on_pushButton_addaccount_clicked();
    void slot_add_student(const QString& user_name, bool update);
    // Logs a listed account in again, as if its name and password had been typed.
    void slot_update_student(const QString& user_name);
    // The add dialog with the account filled in, for its password.
    void slot_ask_password(const QString& user_name);
    // The add dialog, made on first use and kept.
    StudentAddForm* student_form();

private:
    Ui::StudentForm* ui;
    StudentAddForm* m_addForm = nullptr;
};
