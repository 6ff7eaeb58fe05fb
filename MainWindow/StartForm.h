#pragma once

#include <QWidget>

class QMovie;

namespace Ui {
class StartForm;
}

// The start page over the video view while nothing plays: the edition's centre picture with
// the open button, or a loading animation while a lesson is being prepared.
class StartForm : public QWidget
{
    Q_OBJECT

public:
    explicit StartForm(QWidget* parent = nullptr);
    ~StartForm() override;

    void start_loading();
    void stop_loading();
    void set_open_visible(bool visible);

signals:
    void sg_open();

private slots:
    void on_tb_open_clicked();

private:
    Ui::StartForm* ui;
    QMovie* movie;
};
