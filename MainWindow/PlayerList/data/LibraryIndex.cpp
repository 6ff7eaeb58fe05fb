/*
 * Files every added item under its parent_uuid and the first course node of each id under that id,
 * so both lookups are single hash reads.
 */
#include "LibraryIndex.h"

#include "ItemData.h"

LibraryIndex::LibraryIndex(const QList<tree::ItemData*>& items)
{
    for (tree::ItemData* item : items)
        add(item);
}

void LibraryIndex::add(tree::ItemData* item)
{
    m_children[item->parent_uuid].append(item);
    if (item->category == tree::ItemData::kCourse && !m_courses.contains(item->id))
        m_courses.insert(item->id, item);
    ++m_size;
}

const QList<tree::ItemData*>& LibraryIndex::children(const QString& uuid) const
{
    // A shared empty list, so an unknown uuid can be answered by reference too.
    static const QList<tree::ItemData*> none;
    const auto found = m_children.constFind(uuid);
    return found == m_children.constEnd() ? none : *found;
}

tree::ItemData* LibraryIndex::course_node(int course_id) const
{
    return m_courses.value(course_id, nullptr);
}
