/*
 * Emits sg_clicked on a mouse release, after QLabel has handled the event.
 */
#include "Label.h"

Label::Label(QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    setCursor(Qt::PointingHandCursor);
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    emit sg_clicked();
}
