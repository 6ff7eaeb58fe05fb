#pragma once

#include <QTreeWidgetItem>

namespace tree {
struct ItemData;
}

// A row of a course's lesson tree. It keeps its item's address as decimal text in the hidden
// column 1, read back at pointer width.
class PlayTreeWidgetItem final : public QTreeWidgetItem
{
public:
    explicit PlayTreeWidgetItem(tree::ItemData* item);

    // Null when the row carries no address.
    tree::ItemData* item() const;

    // The smaller order_num is less, so the tree's descending order puts the greatest first.
    bool operator<(const QTreeWidgetItem& other) const override;
};
