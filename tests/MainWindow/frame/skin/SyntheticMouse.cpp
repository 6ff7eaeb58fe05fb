/*
 * Builds Qt mouse and hover events and passes them straight to a widget with sendEvent, so its
 * handlers have run by the time a call returns. No step here moves the real pointer.
 */
#include "SyntheticMouse.h"

#include <QCoreApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

namespace SyntheticMouse {

namespace {

void send(QWidget* target, QEvent::Type type, const QPoint& local, const QPoint& global,
          Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Adds the widget's offset inside its window to the window's own position, so it works for nested
// children too.
QPoint globalOf(QWidget* widget, const QPoint& local)
{
    return widget->window()->geometry().topLeft() + widget->mapTo(widget->window(), local);
}

} // namespace

void press(QWidget* target, const QPoint& local, const QPoint& global)
{
    send(target, QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton);
}

// The application turns a move into hover events for the widgets that ask for them.
void moveTo(QWidget* target, const QPoint& local, const QPoint& global)
{
    send(target, QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton);
}

// The button is the one that changed, the button set is what remains held: none after a release.
void release(QWidget* target, const QPoint& local, const QPoint& global)
{
    send(target, QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton);
}

void doubleClick(QWidget* target, const QPoint& local)
{
    send(target, QEvent::MouseButtonDblClick, local, globalOf(target, local), Qt::LeftButton,
         Qt::LeftButton);
}

void hover(QWidget* target, const QPoint& local)
{
    QHoverEvent event(QEvent::HoverMove, local, globalOf(target, local), local);
    QCoreApplication::sendEvent(target, &event);
}

void drag(QWidget* window, const QPoint& local, const QPoint& delta)
{
    // Taken once before the press, because the window's geometry may change while it is dragged.
    const QPoint global = window->geometry().topLeft() + local;
    press(window, local, global);
    moveTo(window, local + delta, global + delta);
    release(window, local + delta, global + delta);
}

} // namespace SyntheticMouse
