/*
 * Keeps the download folder in m_dir, shows it in the line edit and stores it in the config. A
 * folder picked in the dialog or typed into the field goes through adopt_dir, which changes all
 * three and emits sg_refresh only after a write test. m_dir starts empty; the constructor
 * schedules its loading by fill_dir for one second later. The settings helpers read through g_mgr,
 * which must exist by then.
 */
#include "SettingForm.h"
#include "ui_SettingForm.h"

#include "AppData.h"
#include "Config.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "Tools.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

namespace {

SettingForm::FolderChooser& folderChooser()
{
    static SettingForm::FolderChooser installed;
    return installed;
}

QString chooseFolder(QWidget* parent, const QString& title, const QString& current)
{
    // An empty function tests false, which leaves the choice to the real dialog.
    if (folderChooser())
        return folderChooser()(parent, title, current);
    return QFileDialog::getExistingDirectory(parent, title, current, QFileDialog::ShowDirsOnly);
}

} // namespace

SettingForm::SettingForm(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SettingForm)
{
    ui->setupUi(this);
    QTimer::singleShot(1000, this, &SettingForm::delay_init);
}

SettingForm::~SettingForm()
{
    delete ui;
}

void SettingForm::delay_init()
{
    fill_dir();
}

QString SettingForm::download_dir() const
{
    return m_dir.trimmed();
}

bool SettingForm::first_init()
{
    // Read before the flag is written, so the call that sets it still reports false.
    const bool initialised = setting_bool("cfg_first_init", false);
    if (!initialised)
        g_mgr->config->setValue("cfg_first_init", true);
    return initialised;
}

QString SettingForm::default_download_dir() const
{
    const QString name = tr("%1_download").arg(g_mgr->appData->appname());
    const QString dir = QDir::homePath() + "/" + name;
    // mkdir also fails when a plain file has this name; the home folder itself serves then.
    if (QFileInfo(dir).isDir() || QDir().mkdir(dir))
        return dir;
    return QDir::homePath();
}

// The default folder is made on every call, even when another folder is stored.
void SettingForm::fill_dir()
{
    const QString fallback = default_download_dir();
    m_dir = setting_string("cfg_local_dir", fallback);
    ui->lineEdit_dir->setText(m_dir);
}

bool SettingForm::check_dir(const QString& dir)
{
    if (!QFileInfo(dir).isDir()) {
        zr::MessageBox::information(this, tr("提示"), tr("存储路径无效, 请重新选择 '文件夹' 路径!"),
                                    {tr("确定")});
        return false;
    }
    // A probe of our own, so no file of the user is opened or removed.
    QTemporaryFile probe(dir + "/.write-test-XXXXXX");
    // Opening creates the file under a random name in place of the X's; the probe's destructor
    // removes it again.
    if (probe.open())
        return true;
    zr::MessageBox::information(this, tr("提示"),
                                tr("当前路径没有读写权限,请以管理员权限运行软件 \n %1").arg(dir));
    return false;
}

void SettingForm::save_download_dir()
{
    g_mgr->config->setValue("cfg_local_dir", download_dir());
}

QString SettingForm::setting_string(const char* key, const QString& fallback)
{
    const QVariant stored = g_mgr->config->value(key);
    return stored.isNull() ? fallback : stored.toString();
}

bool SettingForm::setting_bool(const char* key, bool fallback)
{
    const QVariant stored = g_mgr->config->value(key);
    // Only a null value selects the fallback: a stored false is returned as false even when the
    // fallback is true.
    return stored.isNull() ? fallback : stored.toBool();
}

void SettingForm::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

void SettingForm::on_pushButton_changedir_clicked()
{
    QString chosen = chooseFolder(this, tr("选择存储路径"), download_dir());
    // A cancelled dialog gives an empty string, and the current folder stays.
    if (chosen.isEmpty())
        return;
    adopt_dir(chosen.replace("\\", "/"));
}

void SettingForm::on_pushButton_opendir_clicked()
{
    zr::Tools::shellOpen(download_dir());
}

// A typed folder counts only once it passed the write test; otherwise the field shows the
// current folder again.
void SettingForm::on_lineEdit_dir_editingFinished()
{
    const QString typed = ui->lineEdit_dir->text().trimmed();
    // An unchanged folder skips the write test and the signal; the field is still reset, which
    // drops blanks typed around the name.
    if (typed == download_dir() || !adopt_dir(typed))
        ui->lineEdit_dir->setText(m_dir);
}

bool SettingForm::adopt_dir(const QString& dir)
{
    if (!check_dir(dir))
        return false;
    // m_dir is set first because save_download_dir stores what download_dir() returns, and a slot
    // on sg_refresh that asks for the folder must get the new one.
    m_dir = dir;
    ui->lineEdit_dir->setText(dir);
    save_download_dir();
    emit sg_refresh();
    return true;
}
