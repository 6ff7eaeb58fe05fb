/*
 * Shows one account as a row and, once deletion is confirmed, emits sg_delete with the row's list
 * item, leaving the removal to the list.
 */
#include "StudentItemForm.h"

#include "ui_StudentItemForm.h"

#include "GData.h"
#include "MessageBox.h"
#include "StudentData.h"

StudentItemForm::StudentItemForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StudentItemForm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    // A click on the radio button selects the row.
    ui->radioButton_checked->setAttribute(Qt::WA_TransparentForMouseEvents);
}

StudentItemForm::~StudentItemForm()
{
    delete ui;
}

void StudentItemForm::set_student(StudentData* student)
{
    // The list reads the account back through this pointer on a click or a deletion, so the record
    // must outlive the row.
    this->student = student;
    ui->label_student_name->setText(student->user_name);
}

void StudentItemForm::set_checked(bool on)
{
    ui->radioButton_checked->setChecked(on);
}

void StudentItemForm::on_pushButton_student_del_clicked()
{
    if (zr::MessageBox::information(this, tr("提示"), tr("是否确认删除当前帐号？"), {tr("删除"), tr("取消")}, 1) != 0)
        return;
    g_gdata->set_login(false);
    emit sg_delete(item);
}
