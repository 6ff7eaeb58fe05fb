#include "ListForm.h"

ListForm::ListForm(QWidget* parent)
    : QWidget(parent)
{
}

void ListForm::slot_student(const QString&, bool) {}

void ListForm::slot_play_next(bool) {}

void ListForm::slot_play_stop() {}

void ListForm::slot_mode(int) {}

void ListForm::slot_refresh() {}
