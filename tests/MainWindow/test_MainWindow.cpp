#include "AppData.h"
#include "Config.h"
#include "DialogAbout.h"
#include "GData.h"
#include "GraphicsView.h"
#include "ListForm.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "PlayCtrlBar.h"
#include "SettingForm.h"
#include "SkinWidget.h"
#include "TitleBar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

template <typename T>
T* findWidget()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* found = qobject_cast<T*>(widget))
            return found;
    }
    return nullptr;
}

// One program's worth of objects, built as main builds them; boxes are recorded and answered.
class MainWindowTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_mgr = new share::Mgr("ZrPlayer");
        g_gdata = new GData;
        s_window = new MainWindow(nullptr);
        g_gdata->set_main_window(s_window);
        s_frame = g_mgr->createSkinForm(s_window, true, true);
        s_window->connect_skin(s_frame);
        s_frame->setUserVisible(true);
        s_frame->showForm();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_frame));
        // The splitter is built by a timer just after start.
        ASSERT_TRUE(QTest::qWaitFor([] { return s_window->findChild<QSplitter*>() != nullptr; }));
    }

    void SetUp() override
    {
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            m_boxes.append(call);
            return 0;
        });
    }

    void TearDown() override { zr::MessageBox::setHook({}); }

    static QWidget* list() { return s_window->findChild<ListForm*>("widget_playlist"); }
    static PlayCtrlBar* bar() { return s_window->findChild<PlayCtrlBar*>("playctrlbar"); }
    static GraphicsView* view() { return s_window->findChild<GraphicsView*>("graphicsView"); }

    static QToolButton* splitter() { return view()->findChild<QToolButton*>("toolButton_Split"); }
    static QToolButton* maximise() { return s_frame->findChild<QToolButton*>("toolButton_max"); }

    // The bar moves between layouts and shows again once the new one has taken it.
    static bool switchWindow()
    {
        s_window->slot_switch_window();
        return QTest::qWaitFor([] { return bar()->isVisible(); });
    }

    // The ways a user switches full screen; each reaches the window through the control bar's
    // queued switch, so the test waits for it.
    enum class Way { Button, DoubleClick, Keys };

    static void askToSwitch(Way way)
    {
        switch (way) {
        case Way::Button:
            bar()->findChild<QPushButton*>("pushButton_full")->click();
            break;
        case Way::DoubleClick:
            QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
            break;
        case Way::Keys:
            if (s_window->is_full_screen())
                QTest::keyClick(s_window, Qt::Key_Escape);
            else
                QTest::keyClick(s_window, Qt::Key_Return, Qt::ControlModifier);
            break;
        }
    }

    static bool switchBy(Way way)
    {
        const bool wanted = !s_window->is_full_screen();
        askToSwitch(way);
        return QTest::qWaitFor([wanted] { return s_window->is_full_screen() == wanted; });
    }

    // The splitter button's arrow says whether the list panel is folded away.
    static void expectList(bool hidden)
    {
        EXPECT_EQ(list()->isHidden(), hidden);
        EXPECT_EQ(splitter()->isChecked(), hidden);
    }

    QList<zr::MessageBox::Call> m_boxes;
    static inline MainWindow* s_window = nullptr;
    static inline zr::SkinWidget* s_frame = nullptr;
};

QStringList actionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

} // namespace

TEST_F(MainWindowTest, MenuOffersSettingsAboutAndVersionCheck)
{
    QMenu* menu = s_window->main_menu();
    EXPECT_EQ(menu, s_window->main_menu());
    EXPECT_EQ(menu->title(), "Menu");
    ASSERT_EQ(actionTexts(menu), QStringList({"下载设置", "About Us", "Version Check"}));

    menu->actions()[0]->trigger();
    auto* settings = findWidget<SettingForm>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->window()->windowModality(), Qt::ApplicationModal);
    settings->window()->hide();

    menu->actions()[1]->trigger();
    auto* about = findWidget<DialogAbout>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->findChild<QLabel*>("lb_version_mqedu")->text(), "MqPlayer " + g_mgr->appData->version());
    EXPECT_EQ(about->findChild<QLabel*>("lb_updatetime_mqedu")->text(), g_mgr->appData->time());
    EXPECT_GE(about->window()->minimumWidth(), 690);
    about->window()->hide();

    // The built-in edition's platform is a local catalogue, which has no update service.
    menu->actions()[2]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_boxes.isEmpty(); }, 5000));
    EXPECT_EQ(m_boxes[0].title, "提示");
    EXPECT_EQ(m_boxes[0].text, "未配置更新服务器，无法检查更新。");
}

// During play (no start page), each way in and out of full screen, with the list panel shown or
// folded away before: the list stays folded after leaving until the splitter button opens it.
TEST_F(MainWindowTest, FullScreenShowsTheVideoAloneAndLeavingKeepsTheListFoldedUntilOpened)
{
    view()->show_start_page(false, false);
    const QRect windowed = s_frame->geometry();
    for (const Way way : {Way::Button, Way::DoubleClick, Way::Keys}) {
        for (const bool listHidden : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "way " << int(way) << (listHidden ? ", list hidden" : ", list shown"));
            view()->slot_list_hide(listHidden);
            expectList(listHidden);

            ASSERT_TRUE(switchBy(way));
            EXPECT_TRUE(s_frame->isFullScreen());
            EXPECT_EQ(bar()->parentWidget(), view());
            expectList(true);

            ASSERT_TRUE(switchBy(way));
            EXPECT_FALSE(s_frame->isFullScreen());
            EXPECT_EQ(s_frame->geometry(), windowed);
            EXPECT_TRUE(bar()->isVisible());
            EXPECT_EQ(bar()->parentWidget(), s_window->centralWidget());
            expectList(true);

            QTest::mouseClick(splitter(), Qt::LeftButton);
            expectList(false);
        }
    }
    view()->slot_stop();
}

TEST_F(MainWindowTest, LeavingFullScreenGivesTheFrameBackMaximisedOrNormalAsItWas)
{
    const QRect normal = s_frame->geometry();
    const QRect workArea = s_frame->screen()->availableGeometry();
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        if (maximised)
            maximise()->click();
        ASSERT_TRUE(switchBy(Way::Keys));
        ASSERT_TRUE(switchBy(Way::Keys));
        EXPECT_FALSE(s_frame->isFullScreen());
        EXPECT_EQ(maximise()->isChecked(), maximised);
        EXPECT_EQ(s_frame->geometry(), maximised ? workArea : normal);
        EXPECT_EQ(s_frame->contentsMargins(), maximised ? QMargins() : QMargins(5, 5, 5, 5));
        if (maximised)
            maximise()->click();
        EXPECT_EQ(s_frame->geometry(), normal);
    }
    s_window->slot_hide_list(false);
}

// Typing right after opening a dialog lands in it, not in the window below or on a strip button.
TEST_F(MainWindowTest, OpenedDialogsAreActiveAndTheirFirstInputTakesTheKeys)
{
    const struct {
        const char* dialog;
        std::function<void()> open;
        QString firstInput;
    } cases[] = {
        {"settings", [] { s_window->main_menu()->actions()[0]->trigger(); }, "lineEdit_dir"},
        {"about", [] { s_window->main_menu()->actions()[1]->trigger(); }, "pb_close"},
        {"accounts", [] { s_frame->findChild<QToolButton*>("toolButton_user")->click(); }, "pushButton_addaccount"},
        {"add account", [] { view()->findChild<QToolButton*>("tb_open")->click(); }, "lineEdit_student_account"},
    };
    // The settings page fills in its folder a moment after the window is made.
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_gdata->download_dir().isEmpty(); }, 10000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        s_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(s_frame));
        c.open();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != s_frame; }));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName(), c.firstInput);
        EXPECT_EQ(focus->window(), QApplication::activeWindow());
        if (auto* input = qobject_cast<QLineEdit*>(focus); input && input->text().isEmpty()) {
            for (const char key : QByteArray("demo01"))
                QTest::keyClick(focus->window()->windowHandle(), key);
            EXPECT_EQ(input->text(), "demo01");
            input->clear();
        }
        focus->window()->hide();
    }
}

TEST_F(MainWindowTest, RestingMouseHidesControlsInFullScreenUntilItMoves)
{
    // The controls stay while the start page shows, so this is the view of a lesson that plays.
    view()->show_start_page(false, false);
    ASSERT_TRUE(switchWindow());
    ASSERT_TRUE(QTest::qWaitFor([] { return !bar()->isVisible(); }, 7000));
    EXPECT_TRUE(list()->isHidden()) << "a visible list keeps the cursor";
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);

    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &move);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ASSERT_TRUE(switchWindow());
    view()->slot_stop();
}

// A later start of the program fits the frame around the next video frame, once: no other frame
// size and no lesson start without such a start fits it. A fit folds the list panel away at
// once and resizes the frame a moment later.
TEST_F(MainWindowTest, ALaterProgramStartFitsTheFrameOnceAroundTheNextFrame)
{
    const QRect windowed = s_frame->geometry();
    QSignalSpy fits(s_window, &MainWindow::sg_resize);
    const auto startLesson = [](int width, int height) {
        emit bar()->sg_start();
        emit view()->sg_frameSizeChanged(width, height);
    };
    view()->slot_list_hide(false);

    startLesson(320, 240);
    expectList(false);

    s_window->slot_active_play("second start");
    emit view()->sg_frameSizeChanged(640, 360);
    expectList(true);
    ASSERT_TRUE(fits.wait());
    const QList<QVariantList> fitOnce{{640, 360 + bar()->height()}};
    EXPECT_EQ(fits, fitOnce);
    EXPECT_NE(s_frame->geometry(), windowed);

    view()->slot_list_hide(false);
    emit view()->sg_frameSizeChanged(1280, 720);
    expectList(false);
    startLesson(800, 450);
    expectList(false);

    view()->slot_stop();
    s_frame->setGeometry(windowed);
}

TEST_F(MainWindowTest, TitleStripNeverShowsTheQueryOfAnOnlineLesson)
{
    auto* title = findWidget<TitleBar>();
    ASSERT_NE(title, nullptr);
    const struct {
        QString given;
        QString shown;
    } cases[] = {
        {"https://media.example/c/1.mp4?expires=9&sig=abc", "https://media.example/c/1.mp4"},
        {"HTTP://user:secret@media.example/2.mp4?token=t", "http://media.example/2.mp4"},
        {"/home/me/lessons/3.mp4", "/home/me/lessons/3.mp4"},
    };
    for (const auto& c : cases) {
        s_window->set_title(c.given);
        EXPECT_EQ(title->title(), c.shown);
    }
}

TEST_F(MainWindowTest, FirstRunOpensTheSettingsPageOnce)
{
    EXPECT_FALSE(s_window->check_first_init());
    auto* settings = findWidget<SettingForm>();
    EXPECT_TRUE(settings->isVisible());
    settings->window()->hide();
    EXPECT_TRUE(s_window->check_first_init());
    EXPECT_FALSE(settings->isVisible());
}

TEST_F(MainWindowTest, DownloadFolderIsTheSettingsPageFolder)
{
    auto* settings = findWidget<SettingForm>();
    settings->delay_init();
    EXPECT_FALSE(g_gdata->download_dir().isEmpty());
    EXPECT_EQ(g_gdata->download_dir(), settings->download_dir());
}

TEST_F(MainWindowTest, UpdateIgnoreChoiceIsStored)
{
    save_update_ignore(g_mgr->config, true);
    EXPECT_TRUE(g_mgr->config->value("cfg_update_ignore").toBool());
    save_update_ignore(g_mgr->config, false);
    EXPECT_FALSE(g_mgr->config->value("cfg_update_ignore").toBool());
}

// Runs last: it ends the event loop, as an error that asks to quit does.
TEST_F(MainWindowTest, ErrorWithQuitShowsItsBoxAndEndsTheEventLoopWithZero)
{
    QTimer::singleShot(0, s_window, [] {
        QMetaObject::invokeMethod(s_window, "slot_error", Q_ARG(QString, "播放失败"), Q_ARG(bool, true));
    });
    EXPECT_EQ(QApplication::exec(), 0);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].parent, s_window);
    EXPECT_EQ(m_boxes[0].title, "提示");
    EXPECT_EQ(m_boxes[0].text, "播放失败");
    EXPECT_EQ(m_boxes[0].buttons, QStringList{"确定"});
}
