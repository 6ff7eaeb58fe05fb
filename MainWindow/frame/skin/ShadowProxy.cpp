/*
 * Filters a window's events to paint its shadow and white body before the window's own paint
 * handling runs. Compositing is asked once, at construction; setShadow() turns that answer into a
 * margin, which serves both as the window's contents margins and as the measure for paint(). With
 * a margin of 0 only the body remains visible.
 */
#include "ShadowProxy.h"

#include "Compositing.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr int kShadowWidth = 5;

enum Picture { Left, Right, Top, Bottom, LeftTop, RightTop, LeftBottom, RightBottom };

// Ordered as the Picture values, which index the list loaded from these names.
const char* const kPictureNames[] = {
    ":/shadow/shadow_left",      ":/shadow/shadow_right",     ":/shadow/shadow_top",
    ":/shadow/shadow_bottom",    ":/shadow/shadow_left_top",  ":/shadow/shadow_right_top",
    ":/shadow/shadow_left_bottom", ":/shadow/shadow_right_bottom"};

} // namespace

ShadowProxy::ShadowProxy(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_composited(Compositing::active())
{
    m_window->installEventFilter(this);
    setShadow(true);
    for (const char* name : kPictureNames)
        m_pictures.append(QPixmap(QString::fromLatin1(name)));
    if (m_composited)
        m_window->setAttribute(Qt::WA_TranslucentBackground);
}

ShadowProxy::~ShadowProxy()
{
    m_window->removeEventFilter(this);
}

void ShadowProxy::setShadow(bool on)
{
    m_margin = on && m_composited ? kShadowWidth : 0;
    m_window->setContentsMargins(m_margin, m_margin, m_margin, m_margin);
}

bool ShadowProxy::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        paint();
    else if (event->type() == QEvent::Show)
        m_window->repaint();
    return QObject::eventFilter(watched, event);
}

void ShadowProxy::paint()
{
    const int w = m_window->width();
    const int h = m_window->height();
    const int m = m_margin;
    // The corner pictures reach 2 pixels under the body. At a margin of 5 a corner is 7 wide, and
    // the sides lose 2 * 5 + 4 = 14, exactly two corners.
    const int corner = m + 2;
    // At margin 0 these sizes are empty, scaled() returns null pixmaps and nothing is drawn for
    // the sides.
    const QSize sideSize(m, h - 2 * m - 4);
    const QSize topSize(w - 2 * m - 4, m);
    const auto scaled = [this](Picture picture, const QSize& size) {
        return m_pictures[picture].scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    };

    QPainter painter(m_window);
    painter.drawPixmap(QRect(0, 0, corner, corner), m_pictures[LeftTop]);
    painter.drawPixmap(QRect(w - corner, 0, corner, corner), m_pictures[RightTop]);
    painter.drawPixmap(QRect(0, h - corner, corner, corner), m_pictures[LeftBottom]);
    painter.drawPixmap(QRect(w - corner, h - corner, corner, corner), m_pictures[RightBottom]);
    painter.drawPixmap(0, corner, scaled(Left, sideSize));
    painter.drawPixmap(w - m, corner, scaled(Right, sideSize));
    painter.drawPixmap(corner, 0, scaled(Top, topSize));
    painter.drawPixmap(corner, h - m, scaled(Bottom, topSize));

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 0, 30));
    painter.setBrush(Qt::white);
    // Drawn last so that the body covers the inner part of the corner pictures.
    painter.drawRect(m, m, w - 2 * m, h - 2 * m);
}
