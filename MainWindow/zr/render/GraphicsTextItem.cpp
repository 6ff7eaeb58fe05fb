/*
 * A still caption in translucent white, hidden until show_mark and placed at the top-left corner
 * of a video centred on the origin.
 */
#include "GraphicsTextItem.h"

GraphicsTextItem::GraphicsTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    setDefaultTextColor(QColor(255, 255, 255, 160));
    hide();
}

void GraphicsTextItem::show_mark(const QString& text, int)
{
    setPlainText(text);
    show();
}

void GraphicsTextItem::hide_mark(bool)
{
    hide();
}

void GraphicsTextItem::movie_item_changed(int width, int height)
{
    setPos(-width / 2.0, -height / 2.0);
}
