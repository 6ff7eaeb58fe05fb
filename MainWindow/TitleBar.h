#pragma once

#include <QWidget>

namespace Ui {
class TitleBar;
}

// The translucent title strip at the top of the full-screen overlay.
class TitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit TitleBar(QWidget* parent = nullptr);
    ~TitleBar() override;

    void set_title(const QString& title);
    QString title() const;

private:
    Ui::TitleBar* ui;
};
