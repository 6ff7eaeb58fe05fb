/*
 * Filters a window's events to let the user move it by its centre and resize it by a border of
 * eight zones. A left press records the zone, the cursor and the geometry; later events compute
 * the new place from that record, not from the previous step, so refused steps do not add up.
 * Moving follows MouseMove and resizing follows HoverMove, until a release ends the drag. Zone
 * numbers index the rectangles, the cursors and the edges alike, so the three tables must keep one
 * order.
 */
#include "DragProxy.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

namespace {

// Ten entries, not nine: zoneAt() may return kNoZone, 9, and hover() uses the result directly as
// an index.
constexpr std::array<Qt::CursorShape, 10> kZoneCursors = {
    Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor,
    Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor,
    Qt::ArrowCursor,     Qt::ArrowCursor};

// The window edges that follow the cursor when a zone is dragged.
struct Edges
{
    bool left;
    bool top;
    bool right;
    bool bottom;
};

constexpr std::array<Edges, 8> kZoneEdges = {{
    {false, true, false, false}, // top
    {false, true, true, false},  // top-right
    {false, false, true, false}, // right
    {false, false, true, true},  // bottom-right
    {false, false, false, true}, // bottom
    {true, false, false, true},  // bottom-left
    {true, false, false, false}, // left
    {true, true, false, false},  // top-left
}};

} // namespace

DragProxy::DragProxy(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    m_window->installEventFilter(this);
    // Without WA_Hover Qt sends no HoverMove, and then neither the cursor shape nor resizing would
    // work.
    m_window->setAttribute(Qt::WA_Hover);
    updateZones();
    m_workArea = QGuiApplication::primaryScreen()->availableGeometry();
}

DragProxy::~DragProxy()
{
    m_window->removeEventFilter(this);
}

void DragProxy::setEnabled(bool on)
{
    m_enabled = on;
}

void DragProxy::setBorder(int top, int right, int bottom, int left)
{
    m_borderTop = top;
    m_borderRight = right;
    m_borderBottom = bottom;
    m_borderLeft = left;
    updateZones();
}

int DragProxy::zoneAt(const QPoint& pos) const
{
    for (int zone = 0; zone < int(m_zoneRects.size()); ++zone) {
        if (m_zoneRects[zone].contains(pos))
            return zone;
    }
    return kNoZone;
}

void DragProxy::resizeTo(int x, int y, int w, int h)
{
    const QSize min = m_window->minimumSize();
    const QSize max = m_window->maximumSize();
    // The whole step is refused, position included: were only the size clamped, pulling the left
    // edge past the minimum width would push the window to the right.
    if (w < min.width() || w > max.width() || h < min.height() || h > max.height())
        return;
    m_window->setGeometry(x, y, w, h);
}

bool DragProxy::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_enabled)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        release();
        break;
    case QEvent::MouseMove:
        if (m_pressZone == kCentre)
            moveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::Leave:
        m_window->setCursor(Qt::ArrowCursor);
        break;
    case QEvent::Resize:
        updateZones();
        break;
    case QEvent::HoverMove:
        hover(static_cast<QHoverEvent*>(event));
        break;
    default:
        break;
    }
    // The base returns false, so the window still handles the events itself.
    return QObject::eventFilter(watched, event);
}

void DragProxy::updateZones()
{
    const int w = m_window->width();
    const int h = m_window->height();
    const int t = m_borderTop;
    const int r = m_borderRight;
    const int b = m_borderBottom;
    const int l = m_borderLeft;
    // QRect takes inclusive corners. At width 100 and borders of 6, innerRight is 93: the centre
    // spans 6 to 93, the right zones 94 to 99. A border of 0 gives empty rectangles that hold no
    // point.
    const int innerRight = w - 1 - r;
    const int innerBottom = h - 1 - b;
    m_zoneRects = {
        QRect(QPoint(l, 0), QPoint(innerRight, t - 1)),
        QRect(QPoint(w - r, 0), QPoint(w - 1, t - 1)),
        QRect(QPoint(w - r, t), QPoint(w - 1, innerBottom)),
        QRect(QPoint(w - r, h - b), QPoint(w - 1, h - 1)),
        QRect(QPoint(l, h - b), QPoint(innerRight, h - 1)),
        QRect(QPoint(0, h - b), QPoint(l - 1, h - 1)),
        QRect(QPoint(0, t), QPoint(l - 1, innerBottom)),
        QRect(QPoint(0, 0), QPoint(l - 1, t - 1)),
        QRect(QPoint(l, t), QPoint(innerRight, innerBottom)),
    };
}

void DragProxy::press(const QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressZone = zoneAt(event->position().toPoint());
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressGeometry = m_window->geometry();
}

void DragProxy::release()
{
    m_pressed = false;
    m_pressZone = kNoZone;
    m_window->setCursor(Qt::ArrowCursor);
}

// A window may not be dragged below the work area: the cursor is held at its bottom instead.
void DragProxy::moveTo(const QPoint& global)
{
    // A window at (100, 200) pressed at (300, 210) goes to (110, 205) once the cursor is at (310,
    // 215).
    if (global.y() < m_workArea.bottom())
        m_window->move(m_pressGeometry.topLeft() + global - m_pressGlobal);
    else
        QCursor::setPos(global.x(), m_workArea.bottom());
}

void DragProxy::hover(const QHoverEvent* event)
{
    if (m_pressed)
        resizeBy(event->globalPosition().toPoint() - m_pressGlobal);
    else
        m_window->setCursor(kZoneCursors[zoneAt(event->position().toPoint())]);
}

void DragProxy::resizeBy(const QPoint& delta)
{
    // Only zones 0 to 7 have edges; a press in the centre (8) or outside the zones (9) resizes
    // nothing.
    if (m_pressZone >= int(kZoneEdges.size()))
        return;
    const Edges edges = kZoneEdges[m_pressZone];
    const int dx = delta.x();
    const int dy = delta.y();
    // Dragging the left edge by 10 adds 10 to x and takes 10 from the width, so the right edge
    // stays where it was.
    const int x = m_pressGeometry.left() + (edges.left ? dx : 0);
    const int y = m_pressGeometry.top() + (edges.top ? dy : 0);
    const int w = m_pressGeometry.width() + (edges.right ? dx : 0) - (edges.left ? dx : 0);
    const int h = m_pressGeometry.height() + (edges.bottom ? dy : 0) - (edges.top ? dy : 0);
    resizeTo(x, y, w, h);
}
