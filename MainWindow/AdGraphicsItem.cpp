#include "AdGraphicsItem.h"

#include <QTimer>

AdGraphicsItem::AdGraphicsItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
}

void AdGraphicsItem::set_ad(tree::ItemData* ad)
{
    m_ad = ad;
}

void AdGraphicsItem::arm(const QString& meta, quintptr course, quintptr item, const QString& url, int start)
{
    QTimer::singleShot(0, this, [=] { emit sg_finished(meta, course, item, url, start); });
}

QRectF AdGraphicsItem::boundingRect() const
{
    return {};
}

void AdGraphicsItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
