#include "PlayCtrlBar.h"

#include <QEnterEvent>

PlayCtrlBar::PlayCtrlBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(80);
}

void PlayCtrlBar::set_view(MainWindow* window, GraphicsView* view, QGraphicsScene* scene)
{
    m_mainWindow = window;
    m_view = view;
    m_scene = scene;
}

void PlayCtrlBar::slot_startPlayerAsy(const QString&, quintptr) {}

void PlayCtrlBar::slot_stopPlayer() {}

void PlayCtrlBar::slot_mode(int) {}

void PlayCtrlBar::slot_fullscreen_change() {}

void PlayCtrlBar::enterEvent(QEnterEvent* event)
{
    m_mouseInside = true;
    QWidget::enterEvent(event);
}

void PlayCtrlBar::leaveEvent(QEvent* event)
{
    m_mouseInside = false;
    QWidget::leaveEvent(event);
}
