#pragma once

#include <QWidget>

namespace Ui {
class StudentAddForm;
}

// The dialog that adds an account by name and password, and logs it in.
class StudentAddForm final : public QWidget
{
    Q_OBJECT

public:
    explicit StudentAddForm(QWidget* parent = nullptr);
    ~StudentAddForm() override;

    void set_account(const QString& name, const QString& password);
    // Both fields trimmed; false, after a box, when either is empty.
    bool check_input(QString& name, QString& password);

public slots:
    void on_pushButton_student_add_clicked();

private:
    Ui::StudentAddForm* ui;
};
