// The control bar's buttons, keys and texts against the recording fake engine.
#include "AppData.h"
#include "Config.h"
#include "CourseData.h"
#include "FakeEngine.h"
#include "GData.h"
#include "ItemData.h"
#include "JXSliderSeekPos.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "PlayCtrlBar.h"
#include "PlayTime.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

const QString kLesson = "/lessons/lesson.mp4";
const std::string kLessonUtf8 = kLesson.toStdString();

class ControlBar : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_mgr = new share::Mgr("ZrPlayer");
        g_gdata = new GData;
        s_window = new MainWindow(nullptr);
        g_gdata->set_main_window(s_window);
        s_window->show();
    }

    void SetUp() override
    {
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            m_boxes.append(call.text);
            return 0;
        });
        m_lesson.path = kLesson;
        m_course.files = {&m_lesson};
    }

    void TearDown() override
    {
        bar()->slot_stopPlayer();
        FakeEngine::clear();
        EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
        zr::MessageBox::setHook({});
    }

    static PlayCtrlBar* bar() { return s_window->findChild<PlayCtrlBar*>("playctrlbar"); }
    template <typename T>
    static T* child(const char* name) { return bar()->findChild<T*>(name); }
    static void click(const char* button) { QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton); }
    static QString labelText(const char* name) { return child<QLabel>(name)->text(); }
    static JXSliderSeekPos* seekSlider() { return child<JXSliderSeekPos>("horizontalSlider_seek"); }

    // Starts the lesson through the whole start chain and forgets the calls of the start.
    void play()
    {
        bar()->slot_startPlayerAsy(kLesson, reinterpret_cast<quintptr>(&m_course));
        ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 1; }, 5000));
        FakeEngine::clear();
    }

    // A progress report as the engine sends it from its thread.
    static void report(long long position, long long duration)
    {
        zr::CtrlFunc* table = FakeEngine::last_table();
        table->on_progress(table, position, duration);
        QCoreApplication::processEvents();
    }

    static void key(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(s_window, &event);
        QTest::qWait(20);
    }

    static void pressKey(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        key(QEvent::KeyPress, k, modifiers);
        key(QEvent::KeyRelease, k, modifiers);
    }

    QStringList m_boxes;
    CourseData m_course;
    tree::ItemData m_lesson;
    static inline MainWindow* s_window = nullptr;
};

} // namespace

TEST_F(ControlBar, StartsStoppedWithItsFormTexts)
{
    EXPECT_EQ(bar()->state(), 0);
    for (const char* name : {"toolButton_stop", "toolButton_seek_pre", "toolButton_seek_next"})
        EXPECT_FALSE(child<QAbstractButton>(name)->isEnabled()) << name;
    EXPECT_FALSE(child<QPushButton>("pushButton_play")->isChecked());
    EXPECT_EQ(labelText("label_time"), "00:00/00:00");
    EXPECT_EQ(labelText("label_test"), "v" + g_mgr->appData->version());
    EXPECT_TRUE(child<QToolButton>("toolButton_open")->isHidden());
    for (const char* name : {"label_start_end", "toolButton_start", "toolButton_end"})
        EXPECT_TRUE(child<QWidget>(name)->isHidden()) << name;
    EXPECT_EQ(bar()->height(), 80);
}

TEST_F(ControlBar, PlayButtonPausesResumesAndRestartsTheLastLesson)
{
    // Nothing was started yet: the button does nothing, not even stay checked.
    click("pushButton_play");
    EXPECT_TRUE(FakeEngine::calls().empty());
    EXPECT_FALSE(child<QPushButton>("pushButton_play")->isChecked());

    play();
    EXPECT_TRUE(child<QPushButton>("pushButton_play")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>("toolButton_stop")->isEnabled());

    click("pushButton_play");
    EXPECT_EQ(FakeEngine::calls(), Calls{"pause()"});
    EXPECT_EQ(bar()->state(), 2);
    EXPECT_FALSE(child<QPushButton>("pushButton_play")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>("toolButton_seek_next")->isEnabled());

    report(2000, 30000);
    FakeEngine::clear();
    click("pushButton_play");
    EXPECT_EQ(FakeEngine::calls(), (Calls{"resume()", "speed(0)"}));
    EXPECT_EQ(bar()->state(), 1);
    EXPECT_TRUE(child<QPushButton>("pushButton_play")->isChecked());
    EXPECT_EQ(seekSlider()->value(), 0) << "until the next report";

    // Stopped after a lesson, the button starts it again through the start chain.
    bar()->slot_stopPlayer();
    FakeEngine::clear();
    click("pushButton_play");
    ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 1; }, 5000));
    EXPECT_EQ(FakeEngine::calls().front(), "play_old(" + kLessonUtf8 + ",2000000)");
}

TEST_F(ControlBar, StopButtonSeeksToTheStartStopsAndForgetsThePosition)
{
    play();
    report(1500, 3000);
    QSignalSpy stopped(bar(), &PlayCtrlBar::sg_stop);
    FakeEngine::clear();
    click("toolButton_stop");

    EXPECT_EQ(FakeEngine::calls(), (Calls{"seek(0,3000)", "destroyLater()"}));
    EXPECT_EQ(bar()->state(), 0);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(seekSlider()->value(), 0);
    EXPECT_FALSE(child<QAbstractButton>("toolButton_stop")->isEnabled());
    int position = -1;
    int duration = -1;
    load_play_time(kLesson, &position, &duration);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(duration, 0);

    click("pushButton_play");
    ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 1; }, 5000));
    EXPECT_EQ(FakeEngine::calls().back(), "speed(0)");
    EXPECT_EQ(FakeEngine::calls()[2], "play_old(" + kLessonUtf8 + ",0)") << "the next start begins at 0";
}

TEST_F(ControlBar, SpeedStepsBetweenPointEightAndTwoAndHoldForLaterLessons)
{
    // Without a player the steps are only stored.
    for (int press = 0; press < 12; ++press)
        click("toolButton_fast");
    EXPECT_EQ(labelText("label_speed_left"), "2.0x");
    EXPECT_EQ(labelText("label_speed_right"), "2.0x");
    for (int press = 0; press < 14; ++press)
        click("toolButton_slow");
    EXPECT_EQ(labelText("label_speed_left"), "0.8x");
    EXPECT_TRUE(FakeEngine::calls().empty());

    click("toolButton_fast");
    EXPECT_EQ(labelText("label_speed_right"), "0.9x");
    play();
    EXPECT_EQ(FakeEngine::calls(), Calls{}) << "play() forgets the start's calls";
    bar()->slot_stopPlayer();
    bar()->slot_startPlayerAsy(kLesson, reinterpret_cast<quintptr>(&m_course));
    ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 1; }, 5000));
    EXPECT_EQ(FakeEngine::calls().back(), "speed(-10)") << "the step chosen before holds for the next lesson";

    FakeEngine::clear();
    click("toolButton_fast");
    click("toolButton_fast");
    EXPECT_EQ(FakeEngine::calls(), (Calls{"speed(0)", "speed(10)"}));
    EXPECT_EQ(labelText("label_speed_left"), "1.1x");
    while (labelText("label_speed_left") != "0.8x")
        click("toolButton_slow");
    EXPECT_EQ(FakeEngine::calls().back(), "speed(-20)");
    click("toolButton_fast");
    click("toolButton_fast");
}

TEST_F(ControlBar, VolumeAndMuteGoToThePlayerOrEngineWide)
{
    auto* volume = child<QSlider>("horizontalSlider_volume");
    click("toolButton_silence");
    volume->setValue(40);
    EXPECT_EQ(FakeEngine::calls(), (Calls{"S_muteSound(1)", "S_setVolume(40)"}));

    play();
    click("toolButton_silence");
    volume->setValue(70);
    EXPECT_EQ(FakeEngine::calls(), (Calls{"muteSound(0,100)", "setVolume(70,100)"}));
    volume->setValue(100);
}

TEST_F(ControlBar, ListAndScreenshotButtonsSignal)
{
    play();
    QSignalSpy next(bar(), &PlayCtrlBar::sg_play_next);
    QSignalSpy mode(bar(), &PlayCtrlBar::sg_mode);
    QSignalSpy shot(bar(), &PlayCtrlBar::sg_shot);
    click("toolButton_seek_pre");
    click("toolButton_seek_next");
    ASSERT_EQ(next.count(), 2);
    EXPECT_FALSE(next[0][0].toBool());
    EXPECT_TRUE(next[1][0].toBool());

    click("toolButton_mode");
    click("toolButton_mode");
    bar()->slot_mode(1);
    bar()->slot_mode(1);
    bar()->slot_mode(7);
    ASSERT_EQ(mode.count(), 3) << "the mode is signalled only when it changes";
    EXPECT_EQ(mode[0][0].toInt(), 1);
    EXPECT_EQ(mode[1][0].toInt(), 0);
    EXPECT_EQ(mode[2][0].toInt(), 1);
    EXPECT_TRUE(child<QToolButton>("toolButton_mode")->isChecked());
    bar()->slot_mode(0);

    click("toolButton_shot");
    EXPECT_EQ(shot.count(), 1);
    EXPECT_TRUE(FakeEngine::calls().empty());
}

TEST_F(ControlBar, ProgressMovesTheSliderAndWritesTheTimeText)
{
    play();
    report(1000, 3000);
    EXPECT_EQ(labelText("label_time"), "00:01/00:03");
    EXPECT_EQ(seekSlider()->maximum(), 3000);
    EXPECT_EQ(seekSlider()->value(), 1000);

    report(1800000, 3600000);
    EXPECT_EQ(labelText("label_time"), "30:00/01:00:00");
    EXPECT_EQ(seekSlider()->maximum(), 10000);
    EXPECT_EQ(seekSlider()->value(), 5000);
}

TEST_F(ControlBar, KeysDoNothingWithoutAPlayer)
{
    pressKey(Qt::Key_Space);
    pressKey(Qt::Key_Left);
    pressKey(Qt::Key_Right);
    EXPECT_TRUE(FakeEngine::calls().empty());
    EXPECT_EQ(bar()->state(), 0);
}

TEST_F(ControlBar, SpacePausesAndArrowsSeekTenSecondsOnRelease)
{
    play();
    pressKey(Qt::Key_Space);
    EXPECT_EQ(bar()->state(), 2);
    pressKey(Qt::Key_Space);
    EXPECT_EQ(bar()->state(), 1);
    FakeEngine::clear();

    key(QEvent::KeyPress, Qt::Key_Left);
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_TRUE(FakeEngine::calls().empty());
    key(QEvent::KeyRelease, Qt::Key_Left);
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(FakeEngine::calls(), (Calls{"seekIncrement(-10)", "seekIncrement(10)"}));
}

TEST_F(ControlBar, EscapeLeavesFullScreenAndControlReturnSwitches)
{
    auto* full = child<QPushButton>("pushButton_full");
    pressKey(Qt::Key_Escape);
    pressKey(Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(s_window->is_full_screen());

    pressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(s_window->is_full_screen());
    EXPECT_TRUE(full->isChecked());
    pressKey(Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(s_window->is_full_screen());
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(s_window->is_full_screen());
    EXPECT_FALSE(full->isChecked());

    pressKey(Qt::Key_Return, Qt::ControlModifier);
    pressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(s_window->is_full_screen());

    QTest::mouseClick(full, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_TRUE(s_window->is_full_screen());
    bar()->slot_fullscreen_change();
    QTest::qWait(20);
    EXPECT_FALSE(s_window->is_full_screen());
    EXPECT_FALSE(full->isChecked());
}
