#include "CourseListForm.h"

#include "ui_CourseListForm.h"

#include "CourseData.h"
#include "CourseDetailForm.h"
#include "GData.h"
#include "StudentData.h"
#include "UserData.h"

#include <QDebug>

CourseListForm::CourseListForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CourseListForm)
{
    ui->setupUi(this);
}

CourseListForm::~CourseListForm()
{
    delete ui;
}

void CourseListForm::slot_course(const QString& user_name, int id, const QString& path)
{
    qDebug() << user_name << id << path;
    StudentData* account = g_gdata->userData->find_student(user_name);
    CourseData* course = account ? account->course_data(id) : nullptr;
    if (!course)
        return;
    if (!course->course_page) {
        // Made in the stack it is shown in, so that the style sheet polishes its rows once.
        auto* page = new CourseDetailForm(ui->stackedWidget);
        page->set_course(course);
        connect(page, &CourseDetailForm::sg_back, this, &CourseListForm::sg_back);
        connect(page, &CourseDetailForm::sg_play, this, &CourseListForm::sg_play);
        ui->stackedWidget->addWidget(page);
        course->course_page = page;
    }
    ui->stackedWidget->setCurrentWidget(course->course_page);
}
