#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace Ui {
class SettingForm;
}

// The download settings page: the folder lessons are downloaded into, and the first-run flag.
class SettingForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingForm)

public:
    using FolderChooser =
        std::function<QString(QWidget* parent, const QString& title, const QString& current)>;

    explicit SettingForm(QWidget* parent = nullptr);
    ~SettingForm() override;

    // The program's download folder: the last folder that passed the write test.
    QString download_dir() const;
    // False exactly once per settings file.
    bool first_init();

    QString default_download_dir() const;
    void fill_dir();
    bool check_dir(const QString& dir);
    void save_download_dir();

    static QString setting_string(const char* key, const QString& fallback);
    static bool setting_bool(const char* key, bool fallback);

    // Tests answer the folder dialog through this; an empty chooser restores the dialog.
    static void setFolderChooser(FolderChooser chooser);

signals:
    void sg_refresh();

public slots:
    void delay_init();

private slots:
    void on_pushButton_changedir_clicked();
    void on_pushButton_opendir_clicked();
    void on_lineEdit_dir_editingFinished();

private:
    bool adopt_dir(const QString& dir);

    Ui::SettingForm* ui;
    QString m_dir;
};
