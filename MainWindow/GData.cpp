#include "GData.h"

#include "MainWindow.h"
#include "MessageBox.h"
#include "UserData.h"

#include <QApplication>
#include <QFile>

GData* g_gdata = nullptr;

GData::GData()
    : userData(new UserData)
{
    load_theme();
}

void GData::set_main_window(MainWindow* window)
{
    mainWindow = window;
}

void GData::set_login(bool loggedIn)
{
    mainWindow->show_open_button(!loggedIn);
}

QString GData::download_dir() const
{
    return mainWindow->download_dir();
}

bool GData::check_first_init()
{
    return mainWindow->check_first_init();
}

// A themes folder beside the program's folder, as in a development tree, wins over the
// built-in sheet.
QString GData::theme_path()
{
    const QString beside = QCoreApplication::applicationDirPath() + tr("/../MainWindow/themes/%1.css").arg("zrplayer100");
    return QFile::exists(beside) ? beside : tr(":/themes/%1.css").arg("zrplayer100");
}

void GData::load_theme()
{
    const QString path = theme_path();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        zr::MessageBox::information(nullptr, tr("提示"), tr("open qss failed: %1").arg(path), {tr("确定")});
    qApp->setStyleSheet(file.isOpen() ? QString::fromUtf8(file.readAll()) : QString());
}
