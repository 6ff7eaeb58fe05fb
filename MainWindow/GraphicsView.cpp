#include "GraphicsView.h"

#include <QGraphicsItem>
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

void GraphicsView::show_start_page(bool, bool) {}

void GraphicsView::set_ad_text(const QString&) {}

void GraphicsView::slot_frameSizeChanged(QGraphicsItem* item, int width, int height)
{
    m_picture = item;
    emit sg_frameSizeChanged(width, height);
    fit();
}

void GraphicsView::fit()
{
    if (m_picture && !m_picture->boundingRect().isEmpty())
        fitInView(m_picture, Qt::KeepAspectRatio);
}

void GraphicsView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    fit();
}

void GraphicsView::slot_stop()
{
    m_picture = nullptr;
}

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
