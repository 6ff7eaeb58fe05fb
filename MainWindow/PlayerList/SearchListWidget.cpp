/*
 * Fills the result list with one row per lesson and turns a double click into sg_playItem with
 * that row's lesson.
 */
#include "SearchListWidget.h"

#include "ItemData.h"
#include "SearchListWidgetItem.h"

SearchListWidget::SearchListWidget(QWidget* parent)
    : QListWidget(parent)
{
    connect(this, &QListWidget::itemDoubleClicked, this, &SearchListWidget::slot_itemDoubleClicked);
}

void SearchListWidget::set_items(const QList<tree::ItemData*>& items)
{
    // Deletes the old rows but not their lessons, which the rows only point to.
    clear();
    for (tree::ItemData* item : items)
        add_item(item);
}

void SearchListWidget::add_item(tree::ItemData* item)
{
    auto* row = new SearchListWidgetItem(item);
    row->setText(tr("  ") + item->name);
    row->setData(Qt::SizeHintRole, QSize(32, 32));
    addItem(row);
}

void SearchListWidget::slot_itemDoubleClicked(QListWidgetItem* row)
{
    if (auto* result = dynamic_cast<SearchListWidgetItem*>(row))
        emit sg_playItem(result->item());
}
