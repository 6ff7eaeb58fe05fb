// The accounts window and the list panel of the main window against the real network module
// and the loopback test platform. The restart runs this program again on the same folders.
#include "CategoryListForm.h"
#include "Config.h"
#include "CourseDetailForm.h"
#include "CourseListForm.h"
#include "GData.h"
#include "ItemData.h"
#include "LibraryTest.h"
#include "LoopbackPlatform.h"
#include "ListForm.h"
#include "MainWindow.h"
#include "Mgr.h"
#include "NetMgr.h"
#include "SecretStore.h"
#include "StudentAddForm.h"
#include "StudentData.h"
#include "StudentForm.h"
#include "StudentItemForm.h"
#include "StudentList.h"
#include "TestCatalogue.h"
#include "TreeWidget.h"
#include "TreeWidgetItem.h"
#include "UserData.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

using zr::platform::testing::TestCatalogue;

// Set for the child process that the restart test starts. Its presence counts, not its value.
constexpr const char* kRestartedVariable = "ZR_ACCOUNTS_RESTARTED";

// The tests share one window, one platform and one settings file, and they build on each other in
// the order written: the first adds alice, the refused logins leave her as the sole row, the
// settings test adds bob, the restart test reads both back in a child process, and the last
// deletes alice. Moving a test, or running a later one by itself, changes the rows it finds.
class AccountsWindow : public LibraryTest
{
protected:
    static void SetUpTestSuite()
    {
        // The catalogue comes first because the platform is started on its path. An empty address
        // ends the setup before the window is connected to a platform that did not start.
        s_catalogue = std::make_unique<TestCatalogue>();
        s_platform = std::make_unique<LoopbackPlatform>(ZR_PLATFORM_SERVER, QString::fromStdString(s_catalogue->path()));
        ASSERT_FALSE(s_platform->address().isEmpty());
        SetUpTestSuiteOn(*s_platform);
    }

    static void TearDownTestSuite()
    {
        // The reverse of the setup: the platform goes before the catalogue it was started on.
        s_platform.reset();
        s_catalogue.reset();
    }

    static bool restarted() { return std::getenv(kRestartedVariable) != nullptr; }

    // Searches all widgets of the application, so it does not depend on where the form sits. The
    // helpers below use the result unchecked and need the window to exist.
    static StudentForm* accounts()
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* form = qobject_cast<StudentForm*>(widget))
                return form;
        }
        return nullptr;
    }
    static StudentList* rows() { return accounts()->findChild<StudentList*>("listWidget"); }
    static StudentItemForm* row(int index) { return qobject_cast<StudentItemForm*>(rows()->itemWidget(rows()->item(index))); }
    static bool checked(int index) { return row(index)->findChild<QRadioButton*>("radioButton_checked")->isChecked(); }
    static ListForm* panel() { return g_gdata->mainWindow->findChild<ListForm*>(); }
    // The direct-children option matters because other forms here also name their stack
    // "stackedWidget", and a deep search could return one from inside a page. The page may be
    // something other than a tree, so callers cast it and check for null.
    static QWidget* shownCategoryPage()
    {
        return panel()->findChild<CategoryListForm*>()->findChild<QStackedWidget*>("stackedWidget", Qt::FindDirectChildrenOnly)->currentWidget();
    }

    // Types the account into the add dialog and confirms it, as the user does.
    void add(const char* name, const char* password)
    {
        accounts()->on_pushButton_addaccount_clicked();
        StudentAddForm* dialog = accounts()->student_form();
        EXPECT_TRUE(dialog->isVisible());
        dialog->set_account(name, password);
        dialog->findChild<QPushButton*>("pushButton_student_add")->click();
    }

    // Adds the account and waits for its row and its tree.
    void addAndWait(const char* name, const char* password)
    {
        // The spy is in place before the account is added, so a signal sent early is not missed.
        // The wait runs the event loop, which the login answer needs, and a failure prints the
        // boxes shown meanwhile.
        QSignalSpy shown(accounts(), &StudentForm::sg_student);
        add(name, password);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 20000)) << boxTexts().join('|').toStdString();
    }

    static QString settingsText()
    {
        // Brings the file up to date before its raw text is read. A file that cannot be opened
        // gives an empty text, in which a search for a password would find nothing, so a caller
        // should also look for something that must be there.
        g_mgr->config->sync();
        QFile file(g_mgr->config->path());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static inline std::unique_ptr<TestCatalogue> s_catalogue;
    static inline std::unique_ptr<LoopbackPlatform> s_platform;
};

} // namespace

TEST_F(AccountsWindow, FirstStartShowsTheEmptyPageAndAddingAnAccountShowsItsCategoryTree)
{
    auto* pages = accounts()->findChild<QStackedWidget*>("stackedWidget");
    // Page 0 is the one for no accounts; the same stack must stand at page 1 once a row exists.
    accounts()->update_page();
    EXPECT_EQ(pages->currentIndex(), 0);

    const auto& alice = TestCatalogue::alice;
    addAndWait(alice.userName, alice.password);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(pages->currentIndex(), 1);
    ASSERT_EQ(rows()->count(), 1);
    EXPECT_TRUE(checked(0));
    EXPECT_EQ(g_mgr->config->value("student_current_item").toString(), alice.userName);

    auto* tree = qobject_cast<TreeWidget*>(shownCategoryPage());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->account, alice.userName);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(static_cast<TreeWidgetItem*>(tree->topLevelItem(0))->item()->name, "分类");
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(static_cast<TreeWidgetItem*>(tree->topLevelItem(0)->child(0))->item()->id, 501);
}

TEST_F(AccountsWindow, WrongPasswordShowsThePlatformsTextAndAddsNothing)
{
    add(TestCatalogue::bob.userName, "not-the-password");
    // The refusal comes from the platform, so the box appears some time after the click and has to
    // be waited for. The one row counted below is alice's from the test before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.isEmpty(); }, 20000));
    EXPECT_EQ(boxTexts(), QStringList{"用户名或密码错误，请重新输入。"});
    EXPECT_EQ(rows()->count(), 1);
    EXPECT_EQ(g_gdata->userData->find_student(TestCatalogue::bob.userName), nullptr);
}

TEST_F(AccountsWindow, BlankPasswordShowsTheBoxAndStartsNoLogin)
{
    // Every request takes the next id, so the id after the attempt tells whether one was made.
    const int idBefore = NetMgr::instance()->get_id();
    // Spaces alone count as blank. The box is checked without a wait because this refusal is made
    // locally, before add() returns.
    add(TestCatalogue::bob.userName, "   ");
    EXPECT_EQ(boxTexts(), QStringList{"帐号和密码不能为空!"});
    EXPECT_EQ(m_boxes[0].buttons, QStringList{"确定"});
    EXPECT_TRUE(accounts()->student_form()->isVisible());
    // Reading the id takes one as well: if the first call gives 7, the second gives 8 when nothing
    // came between, and a login request would have made it 9.
    EXPECT_EQ(NetMgr::instance()->get_id(), idBefore + 1) << "a login request was made";
    EXPECT_EQ(rows()->count(), 1);
}

TEST_F(AccountsWindow, ClickingACourseOpensItsCoursePage)
{
    auto* tree = qobject_cast<TreeWidget*>(shownCategoryPage());
    ASSERT_NE(tree, nullptr);
    QSignalSpy opened(panel()->findChild<CategoryListForm*>(), &CategoryListForm::sg_showCourse);
    QTreeWidgetItem* course = tree->topLevelItem(0)->child(0);
    tree->slot_itemClicked(course, 0);
    ASSERT_EQ(opened.size(), 1);
    const QString name = static_cast<TreeWidgetItem*>(course)->item()->name;
    // The third argument of the signal is the path, with the category's name first and the
    // course's own name last.
    EXPECT_EQ(opened[0][2].toString(), "分类/" + name);

    auto* stack = panel()->findChild<CourseListForm*>()->findChild<QStackedWidget*>("stackedWidget");
    auto* page = qobject_cast<CourseDetailForm*>(stack->currentWidget());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel*>("label_course_title")->text(), name);
    EXPECT_EQ(page->lesson_tree()->topLevelItemCount(), 1);
    // Going back shows the very same tree widget; it is not rebuilt as it is after a refresh.
    page->findChild<QPushButton*>("pushButton_courseBack")->click();
    EXPECT_EQ(shownCategoryPage(), tree);
}

TEST_F(AccountsWindow, RefreshLogsTheAccountInAgainAndRebuildsItsTree)
{
    auto* before = qobject_cast<TreeWidget*>(shownCategoryPage());
    ASSERT_NE(before, nullptr);
    QSignalSpy rebuilt(accounts(), &StudentForm::sg_student);
    panel()->findChild<CategoryListForm*>()->findChild<QPushButton*>("pushButton_refresh")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rebuilt.isEmpty(); }, 20000)) << boxTexts().join('|').toStdString();
    EXPECT_EQ(rebuilt[0], (QVariantList{TestCatalogue::alice.userName, true}));
    auto* after = qobject_cast<TreeWidget*>(shownCategoryPage());
    ASSERT_NE(after, nullptr);
    // The old tree may already be deleted, so its pointer is compared but must not be followed.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->account, TestCatalogue::alice.userName);
    EXPECT_EQ(after->topLevelItemCount(), 1);
    EXPECT_EQ(rows()->count(), 1);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(AccountsWindow, SettingsFileHoldsTheAccountsButNoPasswordInClear)
{
    const auto& bob = TestCatalogue::bob;
    addAndWait(bob.userName, bob.password);
    ASSERT_EQ(rows()->count(), 2);
    EXPECT_FALSE(checked(0));
    EXPECT_TRUE(checked(1));

    const QStringList saved = g_mgr->config->value("student_list").toStringList();
    // The list is flat, with a name followed by its protected password for each account: alice at
    // 0 and 1, bob at 2 and 3. Any code that adds or removes an account has to handle both entries
    // together.
    ASSERT_EQ(saved.size(), 4);
    EXPECT_EQ(saved[0], TestCatalogue::alice.userName);
    EXPECT_EQ(saved[2], bob.userName);
    EXPECT_EQ(SecretStore::instance().reveal(saved[0], saved[1]), TestCatalogue::alice.password);
    EXPECT_EQ(SecretStore::instance().reveal(saved[2], saved[3]), bob.password);
    const QString settings = settingsText();
    // Proves that the file was read and is current; without it the two checks below would also
    // pass on an empty text. They search the whole file, so a password saved under any key would
    // be found.
    EXPECT_TRUE(settings.contains(bob.userName));
    EXPECT_FALSE(settings.contains(TestCatalogue::alice.password));
    EXPECT_FALSE(settings.contains(bob.password));
}

TEST_F(AccountsWindow, RestartRestoresTheSavedAccountsAndLogsTheCurrentOneIn)
{
    // The child process reads the settings from disk, so they have to be written out before it
    // starts.
    g_mgr->config->sync();
    QProcess again;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kRestartedVariable, "1");
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::MergedChannels);
    // The filter keeps the child to the one test meant for it, so it does not reach this test and
    // start a further child.
    again.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AccountsWindow.AfterRestart*"});
    ASSERT_TRUE(again.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(again.readAll());
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0) << output.toStdString();
    // The exit code is also 0 when the test is skipped or the filter matches nothing, so the
    // output has to say that one test really passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

TEST_F(AccountsWindow, AfterRestartSavedRowsComeBackAndOnlyTheCurrentAccountLogsIn)
{
    if (!restarted())
        GTEST_SKIP() << "runs in the restarted program";
    // The current account is the one that was current when the program ended: bob, added last.
    const auto& bob = TestCatalogue::bob;
    ASSERT_TRUE(QTest::qWaitFor([] { return rows()->count() == 2; }, 5000));
    // The rows come from the saved settings, but the tree needs a login answered by the platform,
    // hence the longer wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<TreeWidget*>(shownCategoryPage()) != nullptr; }, 20000))
        << boxTexts().join('|').toStdString();
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(qobject_cast<TreeWidget*>(shownCategoryPage())->account, bob.userName);
    EXPECT_FALSE(checked(0));
    EXPECT_TRUE(checked(1));
    // An id of -1 marks a row restored from the settings without a login. Alice keeps it, although
    // her password has been read back, and she is also absent from the user data checked below.
    EXPECT_EQ(row(0)->student->id, -1);
    EXPECT_NE(row(1)->student->id, -1);
    EXPECT_EQ(row(0)->student->user_pwd, TestCatalogue::alice.password);
    EXPECT_NE(g_gdata->userData->find_student(bob.userName), nullptr);
    EXPECT_EQ(g_gdata->userData->find_student(TestCatalogue::alice.userName), nullptr);
}

TEST_F(AccountsWindow, DeletingAnAccountRemovesItsRowItsSavedEntryAndItsSecret)
{
    const auto& alice = TestCatalogue::alice;
    ASSERT_EQ(rows()->count(), 2);
    const QStringList before = g_mgr->config->value("student_list").toStringList();
    ASSERT_EQ(before.size(), 4);
    // Taken before the deletion, since the settings no longer hold it afterwards and the last
    // checks need it.
    const QString aliceSecret = before[1];

    row(0)->findChild<QPushButton*>("pushButton_student_del")->click();
    EXPECT_EQ(boxTexts(), QStringList{"是否确认删除当前帐号？"});
    ASSERT_EQ(rows()->count(), 1);
    // Bob's row has moved up from index 1 to 0, and his name and secret likewise from 2 and 3 to 0
    // and 1.
    EXPECT_EQ(row(0)->student->user_name, TestCatalogue::bob.userName);
    const QStringList after = g_mgr->config->value("student_list").toStringList();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], TestCatalogue::bob.userName);
    EXPECT_EQ(SecretStore::instance().reveal(after[0], after[1]), TestCatalogue::bob.password);
    EXPECT_FALSE(settingsText().contains(aliceSecret));
    // What the old element still opens depends on where the password was kept. A "secret-service:"
    // element is just a reference, so once the secret is deleted it reveals nothing. Any other
    // element carries the sealed password itself and still opens with the local key, so there the
    // deletion consists in removing it from the settings.
    EXPECT_EQ(SecretStore::instance().reveal(alice.userName, aliceSecret).isEmpty(),
              aliceSecret.startsWith("secret-service:"));
}
