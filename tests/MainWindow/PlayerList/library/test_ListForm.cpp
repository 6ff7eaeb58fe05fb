// The list panel: category trees per account, course pages, refresh and the play routing.
#include "CategoryListForm.h"
#include "CourseData.h"
#include "CourseDetailForm.h"
#include "CourseListForm.h"
#include "GData.h"
#include "HVTree.h"
#include "ItemData.h"
#include "ItemWidget.h"
#include "LibraryTest.h"
#include "ListForm.h"
#include "ListWidgetItem.h"
#include "StudentData.h"
#include "TreeWidget.h"
#include "TreeWidgetItem.h"
#include "UserData.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The tests put accounts built in memory into the shared user data, drive the list panel through
// its slots and buttons, and check which page is shown and which signals are sent. Choosing an
// account shows its category tree, clicking a course there opens the course's page, and a lesson
// played from a course's tree lets the panel pick the following one by the play mode. Pages and
// controls are looked up by object name, so renaming one in a form breaks the lookups here.
tree::ItemData* node(StudentData* account, const QString& uuid, int category, int level, const QString& parent, int id = 0)
{
    auto* item = new tree::ItemData;
    item->uuid = uuid;
    item->name = uuid;
    item->category = category;
    item->level = level;
    item->parent_uuid = parent;
    item->id = id;
    item->account_id = 7;
    item->upload_key = uuid + ".mp4";
    // The last part of the address is the uuid plus ".mp4", by which the play test tells the
    // lessons apart.
    item->download_url = "http://127.0.0.1:1/media/" + uuid + ".mp4";
    account->add_item(item);
    return item;
}

// A logged-in account with one category, one course (id 77) and three lessons.
StudentData* account(const QString& name)
{
    auto* student = new StudentData;
    student->id = 1;
    student->user_name = name;
    // The order matters: a later test takes the category as items[0] and the course as items[1].
    node(student, "cat", 6, 0, "");
    node(student, "course", 8, 1, "cat", 77);
    for (const char* lesson : {"l1", "l2", "l3"})
        node(student, lesson, tree::ItemData::kFile, 2, "course");
    auto* course = new CourseData;
    // The same number as the id of the course item above; it links the row in the tree to this
    // course data.
    course->course_id = 77;
    student->courses.append(course);
    g_gdata->userData->students.append(student);
    return student;
}

class ListPanel : public LibraryTest
{
protected:
    CategoryListForm* categories() const { return m_list.findChild<CategoryListForm*>("page_category"); }
    CourseListForm* courses() const { return m_list.findChild<CourseListForm*>("page_course"); }
    QWidget* shownCategoryPage() const
    {
        // Only direct children are searched, so a stack of the same name inside one of the pages
        // is not taken by mistake.
        return categories()->findChild<QStackedWidget*>("stackedWidget", Qt::FindDirectChildrenOnly)->currentWidget();
    }
    QWidget* shownCoursePage() const
    {
        return courses()->findChild<QStackedWidget*>("stackedWidget", Qt::FindDirectChildrenOnly)->currentWidget();
    }
    // The first course of the first category. The tree must have been built by slot_student
    // before.
    static QTreeWidgetItem* courseRow(TreeWidget* tree) { return tree->topLevelItem(0)->child(0); }

    ListForm m_list;
};

} // namespace

TEST_F(ListPanel, AnAccountsTreeIsBuiltOnceAndKeptUntilItIsUpdated)
{
    StudentData* carol = account("carol");
    m_list.slot_student("", false);
    EXPECT_EQ(shownCategoryPage()->objectName(), "page_course_empty");

    m_list.slot_student("carol", false);
    TreeWidget* tree = carol->tree_widget;
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(shownCategoryPage(), tree);
    EXPECT_EQ(tree->objectName(), "treeWidget");
    EXPECT_EQ(tree->account, "carol");
    EXPECT_EQ(tree->topLevelItemCount(), 1);

    // An unknown name shows the empty page but does not discard carol's tree, as the same pointer
    // afterwards shows.
    m_list.slot_student("nobody", false);
    EXPECT_EQ(shownCategoryPage()->objectName(), "page_course_empty");
    m_list.slot_student("carol", false);
    EXPECT_EQ(carol->tree_widget, tree);
    EXPECT_EQ(shownCategoryPage(), tree);

    // The second argument asks for a rebuild. From here on the old pointer is only compared, not
    // followed.
    m_list.slot_student("carol", true);
    EXPECT_NE(carol->tree_widget, nullptr);
    EXPECT_NE(carol->tree_widget, tree);
    EXPECT_EQ(shownCategoryPage(), carol->tree_widget);
}

TEST_F(ListPanel, ClickedCourseOpensItsPageOnceAndBackReturnsToTheTree)
{
    StudentData* dave = account("dave");
    m_list.slot_student("dave", false);
    QSignalSpy shown(categories(), &CategoryListForm::sg_showCourse);
    dave->tree_widget->slot_itemClicked(courseRow(dave->tree_widget), 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toString(), "dave");
    EXPECT_EQ(shown[0][1].toInt(), 77);
    // The names from the category down to the course, joined by a slash.
    EXPECT_EQ(shown[0][2].toString(), "cat/course");

    auto* page = qobject_cast<CourseDetailForm*>(shownCoursePage());
    ASSERT_NE(page, nullptr);
    // The page is remembered in the course data, which is why the second click below shows the
    // same object again.
    EXPECT_EQ(dave->course_data(77)->course_page, page);
    EXPECT_EQ(page->findChild<QLabel*>("label_course_title")->text(), "course");
    EXPECT_EQ(page->lesson_tree()->topLevelItemCount(), 3);

    QSignalSpy back(courses(), &CourseListForm::sg_back);
    page->findChild<QPushButton*>("pushButton_courseBack")->click();
    EXPECT_EQ(back.size(), 1);
    dave->tree_widget->slot_itemClicked(courseRow(dave->tree_widget), 0);
    EXPECT_EQ(shownCoursePage(), page);

    // A course the account does not have opens nothing new.
    m_list.slot_showCourse("dave", 12345, "x");
    EXPECT_EQ(shownCoursePage(), page);
}

TEST_F(ListPanel, EndOfVideoPlaysTheNextLessonOrTheSameByPlayMode)
{
    StudentData* erin = account("erin");
    CourseData* course = erin->course_data(77);
    HVTree lessons;
    // A lesson tree of the test's own, connected to the panel by hand in the next line.
    lessons.set_course(course);
    QObject::connect(&lessons, &HVTree::sg_play, &m_list, &ListForm::slot_play);
    QSignalSpy plays(&m_list, &ListForm::sg_play);
    const auto lastUrl = [&] { return plays.last()[0].toString().section('/', -1); };

    // Nothing has been played yet, so neither the end of a video nor "next" has a lesson to start
    // from.
    m_list.slot_play_stop();
    m_list.slot_play_next(true);
    EXPECT_TRUE(plays.isEmpty());

    lessons.slot_itemDoubleClicked(lessons.topLevelItem(0), 0);
    // The signal comes from the event loop after the click has returned; wait() would run into its
    // timeout if it had been sent during the call.
    ASSERT_TRUE(plays.wait());
    ASSERT_EQ(plays.size(), 1);
    EXPECT_EQ(lastUrl(), "l1.mp4");
    EXPECT_EQ(plays.last()[1].value<quintptr>(), reinterpret_cast<quintptr>(course));

    // The steps build on each other, starting at l1: l2, l3, back to l2, then l2 again in single
    // mode. Mode 2 is ignored, so single mode stays and l2 plays once more, until mode 0 moves on
    // to l3. A step put in between changes what the later ones expect.
    const struct {
        const char* what;
        std::function<void()> act;
        const char* played;
    } steps[] = {
        {"sequential end", [&] { m_list.slot_play_stop(); }, "l2.mp4"},
        {"next", [&] { m_list.slot_play_next(true); }, "l3.mp4"},
        {"previous", [&] { m_list.slot_play_next(false); }, "l2.mp4"},
        {"single mode end", [&] { m_list.slot_mode(1); m_list.slot_play_stop(); }, "l2.mp4"},
        {"unknown mode ignored", [&] { m_list.slot_mode(2); m_list.slot_play_stop(); }, "l2.mp4"},
        {"back to sequential", [&] { m_list.slot_mode(0); m_list.slot_play_stop(); }, "l3.mp4"},
    };
    for (const auto& step : steps) {
        const qsizetype before = plays.size();
        step.act();
        ASSERT_TRUE(plays.wait()) << step.what;
        ASSERT_EQ(plays.size(), before + 1) << step.what;
        EXPECT_EQ(lastUrl(), step.played) << step.what;
    }
    EXPECT_EQ(m_list.play_mode(), 0);
}

// Names and descriptions come from the platform; markup in them is shown as it is written.
TEST_F(ListPanel, PlatformNamesAreShownAsPlainText)
{
    StudentData* hank = account("hank");
    tree::ItemData* courseItem = hank->items[1];
    // Set before the account is chosen, because the tree and its rows are built at that point.
    courseItem->name = "<a href=\"file:///etc/passwd\">课程</a>";
    courseItem->discrible = "<img src=\"/etc/logo.png\">描述";
    m_list.slot_student("hank", false);
    auto* row = qobject_cast<ItemWidget*>(hank->tree_widget->itemWidget(hank->items[0]->item, 0));
    ASSERT_NE(row, nullptr);
    hank->tree_widget->slot_itemClicked(courseItem->item, 0);
    auto* page = qobject_cast<CourseDetailForm*>(shownCoursePage());
    ASSERT_NE(page, nullptr);

    const QList<QLabel*> labels = {row->findChild<QLabel*>("label_categoryname"),
                                   page->findChild<QLabel*>("label_course_title"),
                                   page->findChild<QLabel*>("label_course_describle")};
    for (const QLabel* label : labels) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    EXPECT_EQ(labels[1]->text(), courseItem->name);
    EXPECT_EQ(labels[2]->text(), courseItem->discrible);
}

TEST_F(ListPanel, SingleModeFromTheOrderMenuIsAnnounced)
{
    QSignalSpy modes(&m_list, &ListForm::sg_mode);
    // The menu blocks the click below until it closes, so the choice has to be queued first and
    // then runs while the menu is open.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            // The entry is found by its text in the current language, not by its position.
            if (action->text() == g_gdata->language.text(127))
                action->trigger();
        }
        // Closes the menu even if no entry matched, so that the test fails on the missing signal
        // instead of hanging.
        menu->close();
    });
    m_list.on_toolButton_order_clicked();
    ASSERT_EQ(modes.size(), 1);
    EXPECT_EQ(modes[0][0].toInt(), 1);
    EXPECT_EQ(m_list.play_mode(), 1);
}

TEST_F(ListPanel, RefreshAsksOnceUntilTheTreeIsRebuiltOrThePauseEnds)
{
    account("frank");
    m_list.slot_student("frank", false);
    CategoryListForm* page = categories();
    QSignalSpy refreshes(page, &CategoryListForm::sg_update_student);
    // Two clicks in a row, but only the first may ask for a refresh.
    page->on_pushButton_refresh_clicked();
    page->on_pushButton_refresh_clicked();
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0][0].toString(), "frank");

    // The rebuilt tree ends the pause early, so the next click counts at once.
    m_list.slot_student("frank", true);
    page->on_pushButton_refresh_clicked();
    EXPECT_EQ(refreshes.size(), 2);

    // That click began a new pause. Clicks during it have no effect, so the count goes from 2 to 3
    // with the first click after it; the extra 2000 ms allow for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        page->on_pushButton_refresh_clicked();
        return refreshes.size() == 3;
    }, CategoryListForm::kRefreshPauseMs + 2000));

    // The settings page's refresh shows the empty page while the account logs in again.
    m_list.slot_refresh();
    EXPECT_EQ(shownCategoryPage()->objectName(), "page_course_empty");
}

TEST(ListWidgetItem, SortModeChoosesTheTextCompared)
{
    ListWidgetItem a;
    ListWidgetItem b;
    a.setText("b");
    b.setText("a");
    // The texts order b before a, while this data orders a before b, so the two modes must give
    // opposite answers.
    a.setData(Qt::UserRole + 1, "1");
    b.setData(Qt::UserRole + 1, "2");
    // The mode is static and so shared by all items. It is still 1 when this test ends, so a test
    // that depends on it has to set it.
    ListWidgetItem::set_sort_mode(0);
    EXPECT_FALSE(a < b);
    ListWidgetItem::set_sort_mode(1);
    EXPECT_TRUE(a < b);
}
