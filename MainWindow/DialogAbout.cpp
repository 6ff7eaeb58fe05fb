#include "DialogAbout.h"
#include "ui_DialogAbout.h"

#include "AppData.h"
#include "Mgr.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

const int kEditionPage = 2;

} // namespace

DialogAbout::DialogAbout(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DialogAbout)
{
    ui->setupUi(this);
    // Only the link labels ever emit it.
    for (QLabel* label : findChildren<QLabel*>())
        connect(label, &QLabel::linkActivated, this, &DialogAbout::connectWithMe);
    ui->stackedWidget->setCurrentIndex(kEditionPage);
    setWindowTitle(tr("欢迎使用MQ课堂播放器"));
    ui->label_logo->setText(
        tr("<html><head/><body><p><img src=\":/different/%1/logo.png\"/></p></body></html>")
            .arg(g_mgr->appData->appname()));
}

DialogAbout::~DialogAbout()
{
    delete ui;
}

// The edition's page names its fixed product word, not the display name.
void DialogAbout::set_version(const QString& /*displayName*/, const QString& version,
                              const QString& date)
{
    ui->lb_version_mqedu->setText(tr("%1 %2").arg("MqPlayer", version));
    ui->lb_updatetime_mqedu->setText(date);
}

void DialogAbout::connectWithMe(const QString& link)
{
    QDesktopServices::openUrl(QUrl(link));
}

void DialogAbout::on_pb_close_clicked()
{
    accept();
}
