#include "StartForm.h"

#include "ui_StartForm.h"

#include "AppData.h"
#include "Mgr.h"

#include <QMovie>

StartForm::StartForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StartForm)
    , movie(new QMovie(":/themes/images/center/loading3.gif", QByteArray(), this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->label_loading->show();
    ui->label_loading->setMovie(movie);
    // Scoped to the panel: a bare rule would also replace the open button's own picture.
    ui->back_widget->setStyleSheet(QString("QWidget#back_widget { border-image: url(:/different/%1/center.png); }")
                                       .arg(g_mgr->appData->appname()));
}

StartForm::~StartForm()
{
    delete ui;
}

// The open button hides with the picture that holds it, so it keeps its own visibility, which
// follows the login state, for the moment the picture comes back.
void StartForm::start_loading()
{
    movie->start();
    ui->label_loading->setStyleSheet("color:white; font-size:12pt;");
    ui->label_loading->show();
    ui->back_widget->hide();
}

void StartForm::stop_loading()
{
    movie->stop();
    ui->label_loading->hide();
    ui->back_widget->show();
}

void StartForm::set_open_visible(bool visible)
{
    ui->tb_open->setVisible(visible);
}

void StartForm::on_tb_open_clicked()
{
    emit sg_open();
}
