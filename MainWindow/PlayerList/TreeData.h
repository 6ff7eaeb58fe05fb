#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace tree {

struct ItemData;

// The items that one category tree holds, each once, in the order they were added. The
// items belong to the account.
class TreeData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreeData)

public:
    explicit TreeData(const QString& account, QObject* parent = nullptr);

    bool add(ItemData* item);
    void remove(ItemData* item);
    bool contains(ItemData* item) const;
    ItemData* find_parent(const ItemData* item) const;
    ItemData* find(const QString& uuid) const;
    // Same path (ignoring case), level and category.
    ItemData* find_same(const ItemData* item) const;
    QString account() const;
    QList<ItemData*> top_categories() const;
    QList<ItemData*> subcategories(const QString& uuid) const;
    void sort_by_level();
    static void sort_by_level(QList<ItemData*>& list);
    void dump() const;

    QList<ItemData*> items;

private:
    QString m_account;
};

} // namespace tree
