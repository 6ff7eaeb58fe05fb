/*
 * Keeps the flat list of items behind one tree. Lookups scan it from the front, so the first match
 * wins and a miss gives null or an empty list. Items are linked by uuid text, not by pointers: a
 * parent is the item whose uuid equals the child's parent_uuid. Removing an item drops the pointer
 * and deletes nothing.
 */
#include "TreeData.h"

#include "ItemData.h"

#include <QDebug>

#include <algorithm>

namespace tree {

TreeData::TreeData(const QString& account, QObject* parent)
    : QObject(parent)
    , m_account(account)
{
}

bool TreeData::add(ItemData* item)
{
    if (items.contains(item))
        return false;
    items.append(item);
    return true;
}

void TreeData::remove(ItemData* item)
{
    items.removeAll(item);
}

bool TreeData::contains(ItemData* item) const
{
    return items.contains(item);
}

ItemData* TreeData::find_parent(const ItemData* item) const
{
    for (ItemData* candidate : items) {
        // Items with an empty uuid are passed over; otherwise one of them would become the parent
        // of an item whose parent_uuid is empty.
        if (!candidate->uuid.isEmpty() && candidate->uuid == item->parent_uuid)
            return candidate;
    }
    return nullptr;
}

ItemData* TreeData::find(const QString& uuid) const
{
    for (ItemData* candidate : items) {
        if (candidate->uuid == uuid)
            return candidate;
    }
    return nullptr;
}

ItemData* TreeData::find_same(const ItemData* item) const
{
    for (ItemData* candidate : items) {
        if (candidate->path.compare(item->path, Qt::CaseInsensitive) == 0 && candidate->level == item->level
            && candidate->category == item->category)
            return candidate;
    }
    return nullptr;
}

QString TreeData::account() const
{
    return m_account;
}

QList<ItemData*> TreeData::top_categories() const
{
    QList<ItemData*> found;
    for (ItemData* candidate : items) {
        if (candidate->category == 6)
            found.append(candidate);
    }
    return found;
}

QList<ItemData*> TreeData::subcategories(const QString& uuid) const
{
    QList<ItemData*> found;
    for (ItemData* candidate : items) {
        if (candidate->category == 7 && candidate->parent_uuid == uuid)
            found.append(candidate);
    }
    return found;
}

void TreeData::sort_by_level()
{
    sort_by_level(items);
}

void TreeData::sort_by_level(QList<ItemData*>& list)
{
    // Stable, so items of one level keep their relative order: A1, B0, C1, D0, with the digit as
    // level, become B0, D0, A1, C1.
    std::stable_sort(list.begin(), list.end(), [](const ItemData* a, const ItemData* b) { return a->level < b->level; });
}

void TreeData::dump() const
{
    for (const ItemData* item : items) {
        qDebug() << "id" << item->id << "uuid:" << item->uuid << "parent_uuid:" << item->parent_uuid << "category:"
                 << item->category << "level:" << item->level << "path:" << item->path << "name:" << item->name
                 << "local:" << (item->local ? "true" : "false") << "item:" << static_cast<const void*>(item->item);
    }
}

} // namespace tree
