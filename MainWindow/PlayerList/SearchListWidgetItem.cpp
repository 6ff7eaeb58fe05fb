/*
 * Stores the lesson's pointer without taking ownership of the lesson.
 */
#include "SearchListWidgetItem.h"

SearchListWidgetItem::SearchListWidgetItem(tree::ItemData* item)
    : m_item(item)
{
}
