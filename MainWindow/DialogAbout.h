#pragma once

#include <QDialog>

namespace Ui {
class DialogAbout;
}

// The about box: who makes and who distributes the player, their links, the edition's version.
class DialogAbout final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogAbout)

public:
    explicit DialogAbout(QWidget* parent = nullptr);
    ~DialogAbout() override;

    void set_version(const QString& displayName, const QString& version, const QString& date);

public slots:
    void connectWithMe(const QString& link);

private slots:
    void on_pb_close_clicked();

private:
    Ui::DialogAbout* ui;
};
