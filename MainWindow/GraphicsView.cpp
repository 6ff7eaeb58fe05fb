#include "GraphicsView.h"

#include <QVBoxLayout>

GraphicsView::GraphicsView(QWidget* parent)
    : QGraphicsView(parent)
{
    setMouseTracking(true);
    setBackgroundBrush(Qt::black);
}

void GraphicsView::set_scene(QGraphicsScene* scene)
{
    setScene(scene);
}

void GraphicsView::set_splitter_visible(bool) {}

void GraphicsView::set_open_visible(bool) {}

bool GraphicsView::start_page_hidden() const
{
    return true;
}

QLayout* GraphicsView::overlay_layout()
{
    delete layout();
    auto* overlay = new QVBoxLayout;
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->addStretch(1);
    return overlay;
}

void GraphicsView::slot_stop() {}

void GraphicsView::slot_start() {}

void GraphicsView::slot_list_hide(bool hide)
{
    emit sg_list(hide);
}

void GraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    emit sg_mouseMove();
    QGraphicsView::mouseMoveEvent(event);
}
