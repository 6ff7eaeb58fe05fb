#pragma once

#include <QListWidgetItem>

namespace tree {
struct ItemData;
}

// One search result; it carries its lesson.
class SearchListWidgetItem final : public QListWidgetItem
{
public:
    explicit SearchListWidgetItem(tree::ItemData* item);

    tree::ItemData* item() const { return m_item; }

private:
    tree::ItemData* const m_item;
};
