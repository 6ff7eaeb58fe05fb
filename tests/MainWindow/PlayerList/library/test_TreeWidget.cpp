// The category tree: rows from library items, the path of a clicked course, the row buttons
// and the move of a course onto a category.
#include "ItemData.h"
#include "ItemWidget.h"
#include "TreeData.h"
#include "TreeWidget.h"
#include "TreeWidgetItem.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Tests fill m_tree with pointers to items built by item(), then check both directions of the
// link: the row leads to its item through TreeWidgetItem::item(), and the item leads back through
// its item and tree fields. The fixture owns the items, so they outlive the rows made for them.
class CategoryTree : public testing::Test
{
protected:
    // The name is the uuid in capitals, so "c1" shows as "C1" and a path or child list in a check
    // tells which items it came from. Ids count from 1 in the order of the calls.
    tree::ItemData* item(const QString& uuid, int category, int level, const QString& parent, int order = 0)
    {
        tree::ItemData& made = m_items.emplace_back();
        made.uuid = uuid;
        made.name = uuid.toUpper();
        made.category = category;
        made.level = level;
        made.parent_uuid = parent;
        made.order_num = order;
        made.id = int(m_items.size());
        return &made;
    }

    static QStringList childNames(QTreeWidgetItem* row)
    {
        QStringList names;
        for (int i = 0; i < row->childCount(); ++i)
            names << static_cast<TreeWidgetItem*>(row->child(i))->item()->name;
        return names;
    }

    // The item must have a row whose widget is already made: neither the tree pointer nor the
    // widget is checked for null here.
    static QPushButton* button(tree::ItemData* item, const char* name)
    {
        return static_cast<ItemWidget*>(item->tree->itemWidget(item->item, 0))->findChild<QPushButton*>(name);
    }

    // A deque, because emplace_back leaves the addresses of earlier elements valid; a vector could
    // move them and break the pointers that tests and tree hold. Declared before m_tree, so the
    // tree is destroyed while its items still exist.
    std::deque<tree::ItemData> m_items;
    TreeWidget m_tree;
};

} // namespace

TEST_F(CategoryTree, ChildrenFirstAreStillPlacedAndSiblingsFollowTheirOrderNumbers)
{
    // The children are numbered 3, 1, 2 in list order and precede their parent in the list, so the
    // result C1, C2, C3 can come neither from list order nor from parents being met first.
    tree::ItemData* c3 = item("c3", 8, 1, "a", 3);
    tree::ItemData* c1 = item("c1", 8, 1, "a", 1);
    tree::ItemData* c2 = item("c2", 8, 1, "a", 2);
    tree::ItemData* a = item("a", 6, 0, "");
    tree::ItemData* lesson = item("lesson", tree::ItemData::kFile, 2, "c1");
    tree::ItemData* orphan = item("orphan", 7, 1, "missing");
    m_tree.set_items({c3, c1, c2, lesson, orphan, a}, "alice");

    ASSERT_EQ(m_tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = m_tree.topLevelItem(0);
    EXPECT_EQ(static_cast<TreeWidgetItem*>(top)->item(), a);
    EXPECT_EQ(a->item, top);
    EXPECT_EQ(childNames(top), (QStringList{"C1", "C2", "C3"}));
    EXPECT_EQ(lesson->item, nullptr);
    // A lesson is dropped from the tree data altogether, unlike the orphan below, which also has
    // no row but stays.
    EXPECT_FALSE(m_tree.tree_data()->contains(lesson));
    // No row, but kept so that paths through it resolve.
    EXPECT_EQ(orphan->item, nullptr);
    EXPECT_TRUE(m_tree.tree_data()->contains(orphan));
    EXPECT_EQ(m_tree.tree_data()->account(), "alice");
}

TEST_F(CategoryTree, AnEmptyListGivesAnEmptyTreeAndASecondFillReplacesTheFirst)
{
    tree::ItemData* a = item("a", 6, 0, "");
    m_tree.set_items({a}, "");
    tree::ItemData* b = item("b", 6, 0, "");
    m_tree.set_items({b}, "");
    ASSERT_EQ(m_tree.topLevelItemCount(), 1);
    EXPECT_EQ(static_cast<TreeWidgetItem*>(m_tree.topLevelItem(0))->item(), b);
    // The replaced item outlives its row, so both back pointers must be cleared or they would
    // point at a row that is gone.
    EXPECT_EQ(a->item, nullptr);
    EXPECT_EQ(a->tree, nullptr);

    m_tree.set_items({}, "");
    EXPECT_EQ(m_tree.topLevelItemCount(), 0);
    EXPECT_TRUE(m_tree.tree_data()->items.isEmpty());
}

TEST_F(CategoryTree, ClickedCourseAnnouncesItsIdAndPathFromTheTopCategoryDown)
{
    tree::ItemData* a = item("a", 6, 0, "");
    tree::ItemData* b = item("b", 7, 1, "a");
    tree::ItemData* c = item("c", 8, 2, "b");
    m_tree.set_items({a, b, c}, "");
    QSignalSpy courses(&m_tree, &TreeWidget::sg_showCourse);

    // A click on a category row announces nothing; the signal is for courses.
    m_tree.slot_itemClicked(b->item, 0);
    EXPECT_TRUE(courses.isEmpty());
    m_tree.slot_itemClicked(c->item, 0);
    ASSERT_EQ(courses.size(), 1);
    EXPECT_EQ(courses[0][0].toInt(), c->id);
    EXPECT_EQ(courses[0][1].toString(), "A/B/C");

    // A parent chain that loops back ends the walk.
    a->parent_uuid = "c";
    // The chain now runs c, b, a and back to c. The walk has to stop there, with each name in the
    // path once, instead of going round forever.
    m_tree.slot_itemClicked(c->item, 0);
    EXPECT_EQ(courses[1][1].toString(), "A/B/C");
}

TEST_F(CategoryTree, CategoryRowsExpandByTheirButtonsAndCourseRowsHaveNone)
{
    tree::ItemData* a = item("a", 6, 0, "");
    tree::ItemData* c = item("c", 8, 1, "a");
    m_tree.set_items({a, c}, "");
    m_tree.show();

    // The button names read the other way round from their effect: pushButton_hide is offered on a
    // collapsed row and expands it, pushButton_show is offered on an expanded row and collapses
    // it.
    EXPECT_TRUE(button(a, "pushButton_hide")->isVisibleTo(&m_tree));
    EXPECT_FALSE(button(a, "pushButton_show")->isVisibleTo(&m_tree));
    button(a, "pushButton_hide")->click();
    EXPECT_TRUE(a->item->isExpanded());
    EXPECT_FALSE(button(a, "pushButton_hide")->isVisibleTo(&m_tree));
    EXPECT_TRUE(button(a, "pushButton_show")->isVisibleTo(&m_tree));
    // The course is checked while its parent is expanded, since a row under a collapsed parent may
    // not have its widget yet.
    EXPECT_FALSE(button(c, "pushButton_hide")->isVisibleTo(&m_tree));
    EXPECT_FALSE(button(c, "pushButton_show")->isVisibleTo(&m_tree));
    EXPECT_TRUE(button(c, "pushButton_courseicon")->isVisibleTo(&m_tree));
    EXPECT_FALSE(button(c, "pushButton_topicon")->isVisibleTo(&m_tree));
    button(a, "pushButton_show")->click();
    EXPECT_FALSE(a->item->isExpanded());
}

// Rows under a collapsed row may get their widget late, but every row that can be seen has one.
TEST_F(CategoryTree, RowsThatCanBeSeenShowTheirItems)
{
    tree::ItemData* a = item("a", 6, 0, "");
    tree::ItemData* b = item("b", 7, 1, "a");
    tree::ItemData* c = item("c", 8, 2, "b");
    m_tree.set_items({a, b, c}, "");
    // A row without a widget gives an empty text, so the comparison fails with a readable message
    // instead of a null pointer being followed.
    const auto label = [](tree::ItemData* shown) {
        auto* widget = qobject_cast<ItemWidget*>(shown->tree->itemWidget(shown->item, 0));
        return widget ? widget->findChild<QLabel*>("label_categoryname")->text() : QString();
    };
    EXPECT_EQ(label(a), "A");
    a->item->setExpanded(true);
    EXPECT_EQ(label(b), "B");
    b->item->setExpanded(true);
    EXPECT_EQ(label(c), "C");
    EXPECT_TRUE(button(c, "pushButton_courseicon")->isVisibleTo(&m_tree));

    // The parent is already expanded, so no further expansion will come to trigger the widget;
    // adding the item has to provide it.
    tree::ItemData* late = item("late", 8, 1, "a");
    m_tree.add_items({late}, "");
    EXPECT_EQ(label(late), "LATE");
}

TEST_F(CategoryTree, CourseMovedOntoACategoryBecomesItsFirstChildAndSiblingsAreRenumbered)
{
    tree::ItemData* a = item("a", 6, 0, "", 0);
    tree::ItemData* b = item("b", 6, 0, "", 1);
    tree::ItemData* a1 = item("a1", 8, 1, "a", 1);
    tree::ItemData* b1 = item("b1", 8, 1, "b", 1);
    tree::ItemData* b2 = item("b2", 8, 1, "b", 2);
    m_tree.set_items({a, b, a1, b1, b2}, "");
    QSignalSpy uploads(&m_tree, &TreeWidget::sg_uptoService);
    QTreeWidgetItem* movedRow = b2->item;

    // The target comes first and the moved row second. The row pointer was taken before the move,
    // so the next check proves that the same row object was moved rather than a new one made.
    ASSERT_TRUE(m_tree.move_item(a->item, movedRow));
    EXPECT_EQ(b2->item, movedRow);
    EXPECT_EQ(movedRow->parent(), a->item);
    EXPECT_EQ(b2->parent_uuid, "a");
    EXPECT_EQ(b2->level, a->level + 1);
    // Qt drops the widget of a row that is taken out of its tree, so a moved row needs a new one.
    EXPECT_NE(m_tree.itemWidget(movedRow, 0), nullptr);
    EXPECT_TRUE(movedRow->isSelected());
    EXPECT_EQ(childNames(a->item).size(), 2);
    // Order numbers follow the position from 1: the two rows must now hold 1 and 2, whatever they
    // held under their former parents.
    for (int i = 0; i < a->item->childCount(); ++i)
        EXPECT_EQ(static_cast<TreeWidgetItem*>(a->item->child(i))->item()->order_num, i + 1);
    EXPECT_EQ(childNames(b->item), QStringList{"B1"});
    // One move gives one upload signal, not one for each renumbered sibling.
    EXPECT_EQ(uploads.size(), 1);
}

TEST_F(CategoryTree, RefusedDropsChangeNothing)
{
    tree::ItemData* a = item("a", 6, 0, "", 0);
    tree::ItemData* b = item("b", 6, 0, "", 1);
    tree::ItemData* a1 = item("a1", 8, 1, "a", 1);
    tree::ItemData* b1 = item("b1", 8, 1, "b", 1);
    m_tree.set_items({a, b, a1, b1}, "");
    QSignalSpy uploads(&m_tree, &TreeWidget::sg_uptoService);
    // The cases share one tree because a refused move leaves it as it was; the checks after the
    // loop would show a change made by any of them.
    const struct {
        const char* what;
        QTreeWidgetItem* target;
        QTreeWidgetItem* moved;
    } cases[] = {
        {"a category", b->item, a->item},
        {"a course onto a course", a1->item, b1->item},
        {"onto itself", b1->item, b1->item},
        {"onto no row", nullptr, b1->item},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(m_tree.move_item(c.target, c.moved)) << c.what;
    EXPECT_EQ(childNames(a->item), QStringList{"A1"});
    EXPECT_EQ(childNames(b->item), QStringList{"B1"});
    EXPECT_TRUE(uploads.isEmpty());
}

TEST(TreeWidgetItem, ReadsBackTheAddressItWroteAndNothingWithoutOne)
{
    tree::ItemData data;
    TreeWidgetItem row;
    EXPECT_EQ(row.item(), nullptr);
    row.set_item(&data);
    EXPECT_EQ(row.item(), &data);
    // The address is kept as decimal text in column 1. The row does not own the item, so the item
    // must live as long as the row is read.
    EXPECT_EQ(row.text(1), QString::number(reinterpret_cast<quintptr>(&data)));
}
