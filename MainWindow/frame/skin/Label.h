#pragma once

#include <QLabel>

// A label that reports clicks, shown with a pointing hand.
class Label : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Label)

public:
    explicit Label(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    void sg_clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
