/*
 * Compares items by one static mode, 1 at the start; changing it reorders nothing by itself, as it
 * only affects later comparisons.
 */
#include "ListWidgetItem.h"

int ListWidgetItem::s_sortMode = 1;

ListWidgetItem::ListWidgetItem(QListWidget* parent)
    : QListWidgetItem(parent, Type)
{
}

void ListWidgetItem::set_sort_mode(int mode)
{
    s_sortMode = mode;
}

bool ListWidgetItem::operator<(const QListWidgetItem& other) const
{
    if (s_sortMode == 0)
        return QListWidgetItem::operator<(other);
    if (s_sortMode == 1)
        return data(Qt::UserRole + 1).toString() < other.data(Qt::UserRole + 1).toString();
    return true;
}
