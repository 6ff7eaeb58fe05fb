#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace tree {
struct ItemData;
}

// An account's library items by the node that holds them, and its course nodes by course id,
// so that a course's content is found by walking the course alone instead of scanning the
// whole library once for each of its items. Plain data: it can be built on any thread.
class LibraryIndex final
{
public:
    LibraryIndex() = default;
    explicit LibraryIndex(const QList<tree::ItemData*>& items);

    void add(tree::ItemData* item);
    // How many items have been added.
    qsizetype size() const { return m_size; }
    // The items whose parent_uuid is `uuid`, in the order they were added.
    const QList<tree::ItemData*>& children(const QString& uuid) const;
    // The first course node (category 8) added with this id; null when none.
    tree::ItemData* course_node(int course_id) const;

private:
    QHash<QString, QList<tree::ItemData*>> m_children;
    QHash<int, tree::ItemData*> m_courses;
    qsizetype m_size = 0;
};
