#pragma once

#include <QTreeWidgetItem>

namespace tree {
struct ItemData;
}

// A row of a category tree. It keeps its item's address as decimal text in the hidden
// column 1, read back at pointer width.
class TreeWidgetItem final : public QTreeWidgetItem
{
public:
    explicit TreeWidgetItem(QTreeWidgetItem* parent = nullptr, int type = Type);

    void set_item(tree::ItemData* item);
    // Null when the row carries no address.
    tree::ItemData* item() const;

    // The greater order_num sorts first, so a descending sort shows ascending order numbers.
    bool operator<(const QTreeWidgetItem& other) const override;
};
