/*
 * Clears the focus flag in a copy, since the caller's option is const.
 */
#include "ItemDelegate.h"

void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem unfocused(option);
    unfocused.state &= ~QStyle::State_HasFocus;
    QItemDelegate::paint(painter, unfocused, index);
}
