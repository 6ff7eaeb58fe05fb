#pragma once

#include <QPoint>

class QWidget;

// Mouse input as the platform would deliver it, with the global positions chosen by the test.
namespace SyntheticMouse {

void press(QWidget* target, const QPoint& local, const QPoint& global);
void moveTo(QWidget* target, const QPoint& local, const QPoint& global);
void release(QWidget* target, const QPoint& local, const QPoint& global);
void doubleClick(QWidget* target, const QPoint& local);
void hover(QWidget* target, const QPoint& local);

// Presses a top-level window at a point of its own, drags it by delta and releases.
void drag(QWidget* window, const QPoint& local, const QPoint& delta);

} // namespace SyntheticMouse
