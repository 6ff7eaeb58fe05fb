#pragma once

#include <QWidget>

class QListWidgetItem;
class StudentData;

namespace Ui {
class StudentItemForm;
}

// One row of the accounts list: the account's name, whether it is the current one, and its
// delete button.
class StudentItemForm final : public QWidget
{
    Q_OBJECT

public:
    explicit StudentItemForm(QWidget* parent = nullptr);
    ~StudentItemForm() override;

    void set_student(StudentData* student);
    void set_checked(bool on);

    StudentData* student = nullptr;
    QListWidgetItem* item = nullptr;

signals:
    void sg_delete(QListWidgetItem* item);

public slots:
    void on_pushButton_student_del_clicked();

private:
    Ui::StudentItemForm* ui;
};
