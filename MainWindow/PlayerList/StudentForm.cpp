/*
 * Shows the accounts and opens the dialog that adds one. Signals from the user data add rows to
 * the list, while the list's own signals are passed on to the outside or ask for a password. One
 * add dialog serves typed logins, password requests and repeated logins, so each use that prefills
 * it sets both fields.
 */
#include "StudentForm.h"

#include "ui_StudentForm.h"

#include "GData.h"
#include "Mgr.h"
#include "SkinWidget.h"
#include "StudentAddForm.h"
#include "StudentData.h"
#include "UserData.h"

StudentForm::StudentForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StudentForm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(tr("管理授权帐号"));
    setMinimumSize(568, 300);
    connect(g_gdata->userData, &UserData::sg_student, this, &StudentForm::slot_add_student);
    connect(ui->listWidget, &StudentList::sg_student, this, &StudentForm::sg_student);
    connect(ui->listWidget, &StudentList::sg_password_needed, this, &StudentForm::slot_ask_password);
    // Signal chained to signal: listeners of sg_userText get the name alone, and the bool is
    // dropped.
    connect(this, &StudentForm::sg_student, this, &StudentForm::sg_userText);
}

StudentForm::~StudentForm()
{
    delete ui;
}

void StudentForm::update_page()
{
    ui->stackedWidget->setCurrentIndex(ui->listWidget->count() > 0 ? 1 : 0);
}

StudentAddForm* StudentForm::student_form()
{
    if (m_addForm)
        return m_addForm;
    // Made without a parent, then handed to a skin frame that carries the window settings,
    // including blocking the other windows while it is open.
    m_addForm = new StudentAddForm(nullptr);
    zr::SkinWidget* frame = g_mgr->createSkinForm(m_addForm, false, false);
    frame->setResizable(true);
    frame->setMaxVisible(false);
    frame->setMinVisible(false);
    frame->setOtherVisible(false);
    frame->setWindowModality(Qt::ApplicationModal);
    return m_addForm;
}

void StudentForm::on_pushButton_addaccount_clicked()
{
    StudentAddForm* dialog = student_form();
    // show() does nothing on a visible widget, so hiding first makes it a real change from hidden
    // to shown.
    dialog->hide();
    dialog->show();
}

void StudentForm::slot_add_student(const QString& user_name, bool)
{
    ui->stackedWidget->setCurrentIndex(1);
    // The signal brings only the name; an account that is not found adds no row.
    if (StudentData* account = g_gdata->userData->find_student(user_name))
        ui->listWidget->add_student(account);
}

void StudentForm::slot_update_student(const QString& user_name)
{
    StudentData* account = g_gdata->userData->find_student(user_name);
    StudentAddForm* dialog = student_form();
    if (!account)
        return;
    dialog->set_account(account->user_name, account->user_pwd);
    // Goes through the same check as typed input, so an account with no saved password brings up
    // the message box instead of a login.
    dialog->on_pushButton_student_add_clicked();
}

void StudentForm::slot_ask_password(const QString& user_name)
{
    // The dialog is reused, so the password field is cleared of what an earlier use left in it.
    student_form()->set_account(user_name, QString());
    on_pushButton_addaccount_clicked();
}
