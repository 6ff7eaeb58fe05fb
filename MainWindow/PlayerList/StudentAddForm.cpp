/*
 * Collects an account name and password, checks that neither is empty and hands them to a
 * StudentLogin. StudentForm also drives it from code, with set_account() followed by the click
 * slot.
 */
#include "StudentAddForm.h"

#include "ui_StudentAddForm.h"

#include "MessageBox.h"
#include "NetMgr.h"
#include "StudentLogin.h"

StudentAddForm::StudentAddForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StudentAddForm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(tr("添加授权账号"));
    setMinimumSize(416, 260);
    ui->lineEdit_student_pwd->setEchoMode(QLineEdit::Password);
    ui->lineEdit_student_account->setPlaceholderText(tr("请输入授权账号"));
    ui->lineEdit_student_pwd->setPlaceholderText(tr("请输入密码"));
}

StudentAddForm::~StudentAddForm()
{
    delete ui;
}

void StudentAddForm::set_account(const QString& name, const QString& password)
{
    ui->lineEdit_student_account->setText(name);
    ui->lineEdit_student_pwd->setText(password);
}

bool StudentAddForm::check_input(QString& name, QString& password)
{
    // Spaces around the text are dropped, so " anna " becomes "anna" and a field of spaces counts
    // as empty. Both outputs are written even when the result is false.
    name = ui->lineEdit_student_account->text().trimmed();
    password = ui->lineEdit_student_pwd->text().trimmed();
    if (!name.isEmpty() && !password.isEmpty())
        return true;
    zr::MessageBox::information(this, tr("提示"), tr("帐号和密码不能为空!"), {tr("确定")});
    return false;
}

void StudentAddForm::on_pushButton_student_add_clicked()
{
    QString name;
    QString password;
    if (!check_input(name, password))
        return;
    // On empty input the window stays open for another try; otherwise it closes as soon as start()
    // returns.
    NetMgr::instance()->create<StudentLogin>()->start(name, password);
    close();
}
