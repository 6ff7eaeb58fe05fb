#include "AdGraphicsItem.h"

#include "ItemData.h"

#include <QPainter>
#include <QTimerEvent>

AdGraphicsItem::AdGraphicsItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
    qRegisterMetaType<QGraphicsItem*>();
    connect(&m_picture, &CachedPicture::sg_ready, this, &AdGraphicsItem::slot_update);
}

AdGraphicsItem::~AdGraphicsItem() = default;

void AdGraphicsItem::set_ad(tree::ItemData* ad)
{
    m_ad = ad;
    m_seconds = ad ? ad->duration : 0;
    download_image();
}

void AdGraphicsItem::arm(const QString& meta, quintptr course, quintptr item, const QString& url, int start)
{
    m_meta = meta;
    m_course = course;
    m_item = item;
    m_url = url;
    m_start = start;
    disarm();
    m_timer = startTimer(1000);
}

void AdGraphicsItem::disarm()
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

// A refused or empty path shows no picture; the countdown runs all the same.
bool AdGraphicsItem::download_image()
{
    if (!m_ad)
        return false;
    if (!m_picture.request(m_ad))
        show_picture(QImage());
    return true;
}

void AdGraphicsItem::slot_update(quintptr item)
{
    const QString path = reinterpret_cast<tree::ItemData*>(item)->path;
    if (!path.isEmpty())
        show_picture(QImage(path));
}

// A picture that does not load leaves the item 0 x 0.
void AdGraphicsItem::show_picture(const QImage& image)
{
    prepareGeometryChange();
    m_image = image;
    update();
    emit sig_frameSizeChanged(this, m_image.width(), m_image.height());
}

void AdGraphicsItem::timerEvent(QTimerEvent* event)
{
    if (!m_timer || event->timerId() != m_timer) {
        QGraphicsObject::timerEvent(event);
        return;
    }
    --m_seconds;
    update();
    if (m_seconds > 0)
        return;
    m_seconds = 0;
    disarm();
    slot_finished();
}

void AdGraphicsItem::slot_finished()
{
    emit sg_finished(m_meta, m_course, m_item, m_url, m_start);
}

QRectF AdGraphicsItem::boundingRect() const
{
    if (m_image.isNull())
        return {};
    const int width = m_image.width();
    const int height = m_image.height();
    return QRectF(-(width / 2), -(height / 2), width, height);
}

void AdGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_image.isNull()) {
        painter->fillRect(boundingRect(), Qt::black);
        return;
    }
    const int halfWidth = m_image.width() / 2;
    const int halfHeight = m_image.height() / 2;
    painter->drawImage(QPointF(-halfWidth, -halfHeight), m_image);

    painter->save();
    painter->setBrush(QColor(0, 0, 0, 100));
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->drawEllipse(QRect(halfWidth - 110, -halfHeight + 30, 80, 80));
    painter->restore();

    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(Qt::white);
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPointSize(14);
    painter->setFont(font);
    // Two digits start further left, so that the number stays centred in the circle.
    const QPointF at(halfWidth - (m_seconds > 9 ? 88 : 79), -halfHeight + 80);
    painter->drawText(at, QString::number(m_seconds));
}
