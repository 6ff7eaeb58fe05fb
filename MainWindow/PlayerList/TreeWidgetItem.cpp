/*
 * Ties a tree row to its item by storing the item's address in the row's data, and orders rows by
 * their items' order_num.
 */
#include "TreeWidgetItem.h"

#include "ItemData.h"

TreeWidgetItem::TreeWidgetItem(QTreeWidgetItem* parent, int type)
    : QTreeWidgetItem(parent, type)
{
}

void TreeWidgetItem::set_item(tree::ItemData* item)
{
    setData(1, Qt::DisplayRole, QString::number(reinterpret_cast<quintptr>(item)));
}

tree::ItemData* TreeWidgetItem::item() const
{
    bool ok = false;
    const quintptr address = data(1, Qt::DisplayRole).toString().toULongLong(&ok);
    return ok ? reinterpret_cast<tree::ItemData*>(address) : nullptr;
}

bool TreeWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const auto* row = dynamic_cast<const TreeWidgetItem*>(&other);
    const tree::ItemData* mine = item();
    const tree::ItemData* theirs = row ? row->item() : nullptr;
    if (!mine || !theirs)
        return false;
    // With numbers 2 and 5, the row numbered 5 is the lesser, so a descending sort puts 2 first.
    return mine->order_num > theirs->order_num;
}
