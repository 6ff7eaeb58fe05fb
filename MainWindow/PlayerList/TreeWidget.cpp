/*
 * Shows an account's categories and courses as rows and keeps three things in step: the rows, the
 * items' back pointers to them, and the TreeData list searched for parents. Items are added lowest
 * level first, so that a parent has its row before its children need it. A drag runs from
 * dropEvent through move_item, which checks it with can_drop, moves the row, rebuilds its widgets,
 * renumbers the items and emits sg_uptoService. The tree deletes its TreeData but not the items.
 */
#include "TreeWidget.h"

#include "ItemData.h"
#include "ItemDelegate.h"
#include "ItemWidget.h"
#include "TreeData.h"
#include "TreeWidgetItem.h"

#include <QDropEvent>

TreeWidget::TreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setHeaderHidden(true);
    setIndentation(8);
    setDragDropMode(QAbstractItemView::InternalMove);
    setItemDelegate(new ItemDelegate(this));
    setSortingEnabled(true);
    connect(this, &QTreeWidget::itemClicked, this, &TreeWidget::slot_itemClicked);
    connect(this, &QTreeWidget::itemExpanded, this, &TreeWidget::slot_itemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TreeWidget::slot_itemCollapsed);
}

TreeWidget::~TreeWidget()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        forget_rows(topLevelItem(i));
    delete m_data;
}

// Items outlive their rows: they are told when a row of theirs goes.
void TreeWidget::set_items(const QList<tree::ItemData*>& items, const QString& account)
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        forget_rows(topLevelItem(i));
    clear();
    delete m_data;
    // add_items makes a new list only when this is null, and the new list is what carries the new
    // account.
    m_data = nullptr;
    add_items(items, account);
    sortItems(0, Qt::DescendingOrder);
}

void TreeWidget::forget_rows(QTreeWidgetItem* row)
{
    if (tree::ItemData* item = item_of(row)) {
        // An item that has since been given another row keeps its pointers to that one.
        if (item->item == row) {
            item->item = nullptr;
            item->tree = nullptr;
        }
    }
    for (int i = 0; i < row->childCount(); ++i)
        forget_rows(row->child(i));
}

void TreeWidget::add_items(QList<tree::ItemData*> items, const QString& account)
{
    // The account counts only when the list is created; later calls add to the existing list and
    // ignore it.
    if (!m_data)
        m_data = new tree::TreeData(account);
    // A level 1 course handled before its level 0 category would find no parent row and get no row
    // itself. The parameter is a copy, so the caller's order is untouched.
    tree::TreeData::sort_by_level(items);
    for (tree::ItemData* item : items)
        add_item(item);
}

// A row widget costs a few milliseconds under the theme's style sheet, so the rows under a
// collapsed row get theirs when it is first expanded.
void TreeWidget::add_item(tree::ItemData* item)
{
    // Courses are category 8, so files (11) and items without a category (100) never enter this
    // tree.
    if (item->category > tree::ItemData::kCourse)
        return;
    if (item->item) {
        update_row(item->item);
        return;
    }
    if (item->level == 0) {
        slot_add_item(nullptr, new_row_widget(item));
    } else if (item->level == 1 || item->level == 2) {
        tree::ItemData* parent = m_data->find_parent(item);
        // Without a parent row the item gets no row either, but it is still recorded in the list
        // below.
        if (parent && parent->item) {
            if (shows_children(parent->item))
                slot_add_item(parent->item, new_row_widget(item));
            else
                new_row(parent->item, item);
        }
    }
    item->tree = this;
    m_data->add(item);
}

bool TreeWidget::shows_children(QTreeWidgetItem* row) const
{
    // When either condition fails, add_item leaves the new child without a widget, for
    // slot_itemExpanded to fill in later.
    return row->isExpanded() && itemWidget(row, 0);
}

ItemWidget* TreeWidget::new_row_widget(tree::ItemData* item)
{
    auto* widget = new ItemWidget(item);
    connect(widget, &ItemWidget::sg_category, this, &TreeWidget::sg_category);
    connect(widget, &ItemWidget::sg_course, this, &TreeWidget::sg_course);
    connect(widget, &ItemWidget::sg_delete, this, &TreeWidget::sg_delete);
    connect(widget, &ItemWidget::sg_edit, this, &TreeWidget::sg_edit);
    return widget;
}

void TreeWidget::slot_add_item(QTreeWidgetItem* parent, ItemWidget* widget)
{
    QTreeWidgetItem* row = new_row(parent, widget->item);
    // new_row has already put the row into the tree, which setItemWidget needs to find its index.
    // From here on the view owns the widget.
    setItemWidget(row, 0, widget);
    widget->update_state();
}

QTreeWidgetItem* TreeWidget::new_row(QTreeWidgetItem* parent, tree::ItemData* item)
{
    auto* row = new TreeWidgetItem(nullptr, QTreeWidgetItem::Type);
    row->setData(0, Qt::SizeHintRole, QSize(32, 32));
    if (parent)
        parent->addChild(row);
    else
        addTopLevelItem(row);
    // The link goes both ways: add_item sees from item->item that a row exists, and item_of gets
    // from the row back to the item.
    item->item = row;
    row->set_item(item);
    return row;
}

void TreeWidget::give_row_widget(QTreeWidgetItem* row, tree::ItemData* item)
{
    setItemWidget(row, 0, new_row_widget(item));
    update_row(row);
}

tree::ItemData* TreeWidget::item_of(QTreeWidgetItem* row)
{
    auto* ours = dynamic_cast<TreeWidgetItem*>(row);
    // dynamic_cast passes null through, so a null row, a row of another class and a row without an
    // address all give null.
    return ours ? ours->item() : nullptr;
}

void TreeWidget::update_row(QTreeWidgetItem* row)
{
    // A row still without a widget is skipped, since qobject_cast of null is null.
    if (auto* widget = qobject_cast<ItemWidget*>(itemWidget(row, 0)))
        widget->update_state();
}

void TreeWidget::slot_itemClicked(QTreeWidgetItem* row, int)
{
    tree::ItemData* item = item_of(row);
    if (!item)
        return;
    if (item->category == tree::ItemData::kCourse)
        emit sg_showCourse(item->id, course_path(item));
    update_row(row);
}

// A parent chain that loops ends at the first item seen twice.
QString TreeWidget::course_path(tree::ItemData* course) const
{
    QString path = course->name;
    QList<const tree::ItemData*> seen{course};
    for (const tree::ItemData* parent = m_data->find_parent(course); parent && !seen.contains(parent);
         parent = m_data->find_parent(parent)) {
        seen.append(parent);
        // Built from the course upwards: course C in B in A gives "C", then "B/C", then "A/B/C".
        path = parent->name + "/" + path;
    }
    return path;
}

void TreeWidget::slot_itemExpanded(QTreeWidgetItem* row)
{
    // Only direct children get widgets here; rows further down wait until their own parent is
    // expanded. A child that has a widget keeps it.
    for (int i = 0; i < row->childCount(); ++i) {
        QTreeWidgetItem* child = row->child(i);
        tree::ItemData* item = item_of(child);
        if (item && !itemWidget(child, 0))
            give_row_widget(child, item);
    }
    update_row(row);
}

void TreeWidget::slot_itemCollapsed(QTreeWidgetItem* row)
{
    update_row(row);
}

// Only a course moves, and only onto a row that is not a course: category 8 onto 6 or 7 is
// accepted, while 8 onto 8 and 7 onto 6 are refused. A drop on empty space arrives as a null
// target and is refused too.
bool TreeWidget::can_drop(QTreeWidgetItem* target, QTreeWidgetItem* moved) const
{
    if (!target || !moved || target == moved)
        return false;
    const tree::ItemData* targetItem = item_of(target);
    const tree::ItemData* movedItem = item_of(moved);
    return targetItem && movedItem && movedItem->category == tree::ItemData::kCourse
           && targetItem->category != tree::ItemData::kCourse;
}

bool TreeWidget::move_item(QTreeWidgetItem* target, QTreeWidgetItem* moved)
{
    if (!can_drop(target, moved))
        return false;
    // insertChild ignores a row that still belongs to a parent or a view, so the row is taken out
    // first.
    if (QTreeWidgetItem* parent = moved->parent())
        parent->removeChild(moved);
    else
        takeTopLevelItem(indexOfTopLevelItem(moved));
    target->insertChild(0, moved);
    // Dropped on a level 1 category, the course becomes level 2.
    item_of(moved)->level = item_of(target)->level + 1;
    rebuild_row_widgets(moved);
    clearSelection();
    moved->setSelected(true);
    // Writes the new parent_uuid and order numbers, so it has to run before the signal announces
    // the change.
    renumber();
    emit sg_uptoService();
    return true;
}

// Taking a row out of the tree drops its row widgets.
void TreeWidget::rebuild_row_widgets(QTreeWidgetItem* row)
{
    if (tree::ItemData* item = item_of(row)) {
        item->item = row;
        give_row_widget(row, item);
    }
    for (int i = 0; i < row->childCount(); ++i)
        rebuild_row_widgets(row->child(i));
}

// Top rows count from 0 and children from 1: with top rows A and B, and X and Y under A, the
// numbers are A 0, B 1, X 1, Y 2. A top row's parent_uuid is left as it was.
void TreeWidget::renumber()
{
    int topOrder = 0;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem* row = *it;
        tree::ItemData* item = item_of(row);
        if (!item)
            continue;
        if (QTreeWidgetItem* parent = row->parent()) {
            if (const tree::ItemData* parentItem = item_of(parent))
                item->parent_uuid = parentItem->uuid;
        } else {
            item->order_num = topOrder++;
        }
        for (int i = 0; i < row->childCount(); ++i) {
            if (tree::ItemData* child = item_of(row->child(i)))
                child->order_num = i + 1;
        }
    }
}

void TreeWidget::remove_item(tree::ItemData* item)
{
    // Descendants go first, while they can still be reached through the row. The row itself is
    // neither taken out of the tree nor deleted here.
    if (QTreeWidgetItem* row = item->item) {
        for (int i = 0; i < row->childCount(); ++i) {
            if (tree::ItemData* child = item_of(row->child(i)))
                remove_item(child);
        }
        removeItemWidget(row, 0);
    }
    if (m_data)
        m_data->remove(item);
}

QByteArray TreeWidget::int_to_bytes(int value)
{
    return QByteArray::number(value);
}

int TreeWidget::bytes_to_int(const QByteArray& bytes)
{
    // Reads the decimal text that int_to_bytes writes: "42" gives 42, and text that is no number
    // gives 0.
    return bytes.toInt();
}

// The view's own move would delete the dragged row after the drop; the tree moves it itself
// and refuses the drag's action, so nothing is removed behind its back.
void TreeWidget::dropEvent(QDropEvent* event)
{
    // A drag from another widget or program has a different source and moves nothing. With single
    // selection, the dragged row is the current one.
    if (event->source() == this)
        move_item(itemAt(event->position().toPoint()), currentItem());
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}
