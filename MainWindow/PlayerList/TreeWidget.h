#pragma once

#include <QList>
#include <QTreeWidget>

class ItemWidget;

namespace tree {
struct ItemData;
class TreeData;
}

// The category tree of one account: its categories and the courses under them. A click on a
// course announces it; a course can be dragged onto a category.
class TreeWidget final : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TreeWidget(QWidget* parent = nullptr);
    ~TreeWidget() override;

    // Replaces the tree's content.
    void set_items(const QList<tree::ItemData*>& items, const QString& account);
    void add_items(QList<tree::ItemData*> items, const QString& account);
    void add_item(tree::ItemData* item);
    ItemWidget* new_row_widget(tree::ItemData* item);

    bool can_drop(QTreeWidgetItem* target, QTreeWidgetItem* moved) const;
    // Makes `moved` the first child of `target`; false, changing nothing, when refused.
    bool move_item(QTreeWidgetItem* target, QTreeWidgetItem* moved);
    void rebuild_row_widgets(QTreeWidgetItem* row);
    void renumber();
    void remove_item(tree::ItemData* item);

    static QByteArray int_to_bytes(int value);
    static int bytes_to_int(const QByteArray& bytes);

    tree::TreeData* tree_data() const { return m_data; }

    QString account;

signals:
    void sg_category(const QString& uuid, int category);
    void sg_course(const QString& uuid);
    void sg_showCourse(int id, const QString& path);
    void sg_uptoService();
    void sg_edit(const QString& uuid);
    void sg_delete(const QString& uuid);

public slots:
    void slot_add_item(QTreeWidgetItem* parent, ItemWidget* widget);
    void slot_itemClicked(QTreeWidgetItem* row, int column);
    void slot_itemExpanded(QTreeWidgetItem* row);
    void slot_itemCollapsed(QTreeWidgetItem* row);

protected:
    void dropEvent(QDropEvent* event) override;

private:
    static tree::ItemData* item_of(QTreeWidgetItem* row);
    // A row without a row widget, showing `item`.
    QTreeWidgetItem* new_row(QTreeWidgetItem* parent, tree::ItemData* item);
    bool shows_children(QTreeWidgetItem* row) const;
    void give_row_widget(QTreeWidgetItem* row, tree::ItemData* item);
    void update_row(QTreeWidgetItem* row);
    QString course_path(tree::ItemData* course) const;
    void forget_rows(QTreeWidgetItem* row);

    tree::TreeData* m_data = nullptr;
};
