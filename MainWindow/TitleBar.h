#pragma once

#include <QWidget>

class QLabel;

// The title strip at the top of the full-screen overlay.
class TitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit TitleBar(QWidget* parent = nullptr);

    void set_title(const QString& title);
    QString title() const;

private:
    QLabel* m_title;
};
