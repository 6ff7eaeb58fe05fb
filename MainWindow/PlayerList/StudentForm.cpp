#include "StudentForm.h"

StudentForm::StudentForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("StudentForm");
    setWindowTitle(tr("学员账号"));
    resize(540, 360);
}

void StudentForm::update_page() {}

void StudentForm::slot_update_student(const QString&) {}

void StudentForm::on_pushButton_addaccount_clicked() {}
