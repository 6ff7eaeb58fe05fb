/*
 * Ties a tree row to its lesson data through an address stored as text, and sorts rows by that
 * data's order_num.
 */
#include "PlayTreeWidgetItem.h"

#include "ItemData.h"

PlayTreeWidgetItem::PlayTreeWidgetItem(tree::ItemData* item)
{
    setData(0, Qt::SizeHintRole, QSize(32, 32));
    setData(1, Qt::DisplayRole, QString::number(reinterpret_cast<quintptr>(item)));
}

tree::ItemData* PlayTreeWidgetItem::item() const
{
    bool ok = false;
    const quintptr address = data(1, Qt::DisplayRole).toString().toULongLong(&ok);
    return ok ? reinterpret_cast<tree::ItemData*>(address) : nullptr;
}

bool PlayTreeWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const auto* row = dynamic_cast<const PlayTreeWidgetItem*>(&other);
    const tree::ItemData* mine = item();
    const tree::ItemData* theirs = row ? row->item() : nullptr;
    // A row without an item is never less than another, nor another less than it, so the two
    // compare as equal.
    return mine && theirs && mine->order_num < theirs->order_num;
}
