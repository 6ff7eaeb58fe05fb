/*
 * Shows the caption and lets the process-wide TextMarkMotion move it. Positions arrive on the
 * mover's thread in mark_pos_callback, which queues them to slot_moved on the item's own thread.
 * Restarting the motion or hiding the caption raises m_run, and slot_moved drops reports that
 * carry another number. show_mark and movie_item_changed both lead to start_motion, so text and
 * video size may come in either order.
 */
#include "graphicstextitem.h"

#include "TextMarkMotion.h"

#include <QFont>

namespace {

constexpr int kCaptionStep = 3;

int fontPointsFor(int videoHeight)
{
    if (videoHeight > 1080)
        return 16;
    if (videoHeight > 720)
        return 15;
    if (videoHeight > 480)
        return 14;
    if (videoHeight > 320)
        return 13;
    return 10;
}

} // namespace

GraphicsTextItem::GraphicsTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    setDefaultTextColor(Qt::lightGray);
    setZValue(3);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

GraphicsTextItem::~GraphicsTextItem()
{
    // The mover holds this item as its user pointer; reset joins it, so no tick can call into a
    // destroyed item.
    TextMarkMotion::instance().reset();
}

// A caption that moves, or waits for the video, moves over the video's new area.
void GraphicsTextItem::movie_item_changed(int width, int height)
{
    m_videoWidth = width;
    m_videoHeight = height;
    // The font comes before start_motion, which measures the text in it.
    setFont(QFont("Times", fontPointsFor(height), QFont::Bold));
    if (m_mode != TextMarkMotion::kNone) {
        start_motion();
        setVisible(m_shown && knows_video());
    }
}

void GraphicsTextItem::forget_video()
{
    m_videoWidth = 0;
    m_videoHeight = 0;
}

void GraphicsTextItem::slot_setPos(int x, int y, qreal opacity)
{
    setPos(x, y);
    setOpacity(opacity);
}

void GraphicsTextItem::show_mark(const QString& text, unsigned int mode)
{
    setDefaultTextColor(Qt::lightGray);
    setPlainText(text);
    // Modes 0 to 2 pass; 3, which the mover itself knows as kCorners, becomes drift here.
    m_mode = mode <= TextMarkMotion::kLanes ? mode : TextMarkMotion::kDrift;
    start_motion();
}

// The old run ends before the new one takes its number. Without the video's size the mover
// would place the caption in no area at all, so it waits for the size.
void GraphicsTextItem::start_motion()
{
    TextMarkMotion& motion = TextMarkMotion::instance();
    motion.stop();
    ++m_run;
    // kNone goes on without a size, as motion.start then stores the values and starts no thread.
    if (!knows_video() && m_mode != TextMarkMotion::kNone)
        return;
    const QRectF bounds = boundingRect();
    m_textWidth = int(bounds.width());
    m_textHeight = int(bounds.height());
    motion.start(m_mode, &GraphicsTextItem::mark_pos_callback, this, m_videoWidth, m_videoHeight, m_textWidth,
                 m_textHeight, kCaptionStep);
}

void GraphicsTextItem::hide_mark(bool visible)
{
    m_shown = visible;
    if (visible) {
        setVisible(knows_video());
        return;
    }
    m_mode = TextMarkMotion::kNone;
    // The mover is joined before the number rises; a report made in between would otherwise carry
    // the new number and undo the hide.
    TextMarkMotion::instance().reset();
    ++m_run;
    hide();
}

void GraphicsTextItem::mark_pos_callback(void* user, bool visible, int x, int y, double opacity)
{
    auto* item = static_cast<GraphicsTextItem*>(user);
    Q_ASSERT_X(item, "GraphicsTextItem::mark_pos_callback", "ti");
    // In a video of 1280 by 720, the point (30, 30) becomes (-610, -330).
    QMetaObject::invokeMethod(item, "slot_moved", Qt::QueuedConnection, Q_ARG(int, item->m_run), Q_ARG(bool, visible),
                              Q_ARG(int, x - item->m_videoWidth / 2), Q_ARG(int, y - item->m_videoHeight / 2),
                              Q_ARG(qreal, opacity));
}

void GraphicsTextItem::slot_moved(int run, bool visible, int x, int y, qreal opacity)
{
    if (run != m_run)
        return;
    if (visible != isVisible())
        setVisible(visible);
    slot_setPos(x, y, opacity);
}
