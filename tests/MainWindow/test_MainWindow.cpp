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
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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
        QTest::qWait(50);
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

    static void switchWindow()
    {
        s_window->slot_switch_window();
        QTest::qWait(50);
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

TEST_F(MainWindowTest, FullScreenHidesTheListAndLeavingRestoresTheFrame)
{
    const QRect windowed = s_frame->geometry();
    for (int round = 0; round < 2; ++round) {
        switchWindow();
        EXPECT_TRUE(s_window->is_full_screen());
        EXPECT_TRUE(s_frame->isFullScreen()) << "round " << round;
        EXPECT_FALSE(list()->isVisible());
        EXPECT_EQ(bar()->parentWidget(), view());

        switchWindow();
        EXPECT_FALSE(s_window->is_full_screen());
        EXPECT_FALSE(s_frame->isFullScreen()) << "round " << round;
        EXPECT_EQ(s_frame->geometry(), windowed);
        EXPECT_FALSE(list()->isVisible());
        EXPECT_TRUE(bar()->isVisible());
        EXPECT_EQ(bar()->parentWidget(), s_window->centralWidget());
    }
    s_window->slot_hide_list(false);
}

TEST_F(MainWindowTest, RestingMouseHidesControlsInFullScreenUntilItMoves)
{
    // The controls stay while the start page shows, so this is the view of a lesson that plays.
    view()->show_start_page(false, false);
    switchWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return !bar()->isVisible(); }, 7000));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);

    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &move);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    switchWindow();
    s_window->slot_hide_list(false);
    view()->slot_stop();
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
