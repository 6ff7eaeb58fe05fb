/*
 * Gives the optional parts of the frame interface empty defaults, so a frame overrides just what
 * it supports; showForm() makes the widget visible by default.
 */
#include "SkinWidget.h"

namespace zr {

SkinWidget::SkinWidget()
    : QWidget(nullptr, Qt::WindowFlags())
{
}

void SkinWidget::setShadow(bool) {}
void SkinWidget::setResizable(bool) {}
void SkinWidget::setMaxVisible(bool) {}
void SkinWidget::setMinVisible(bool) {}
void SkinWidget::setOtherVisible(bool) {}

void SkinWidget::showForm()
{
    setVisible(true);
}

void SkinWidget::slot_showNormal() {}
void SkinWidget::slot_resize(int, int) {}
void SkinWidget::slot_UserText(const QString&) {}

} // namespace zr
