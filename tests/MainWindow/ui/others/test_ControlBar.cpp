// The control bar's buttons, keys and texts against the recording fake engine.
#include "AdGraphicsItem.h"
#include "AdLabel.h"
#include "AppData.h"
#include "AppExit.h"
#include "Config.h"
#include "CourseData.h"
#include "FakeEngine.h"
#include "GData.h"
#include "GraphicsView.h"
#include "ItemData.h"
#include "JXSliderSeekPos.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "NetMgr.h"
#include "PlayCtrlBar.h"
#include "PlayTime.h"
#include "ResumeWriter.h"
#include "ScriptedNet.h"
#include "TextMarkMotion.h"
#include "graphicstextitem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

const QString kLesson = "/lessons/lesson.mp4";
const std::string kLessonUtf8 = kLesson.toStdString();

// Runs `report` on a thread of its own, as the engine sends its reports.
void fromEngine(const std::function<void()>& report)
{
    // join() returns once the report has run, so whatever it queued for the GUI thread is posted
    // by then but not yet delivered. A report that itself waits for the GUI thread must not be
    // sent this way, since the two would wait for each other.
    std::thread(report).join();
}

// One window and its control bar serve all the tests, so speed, volume, mute, mode and stored
// positions carry over from one to the next. TearDown only stops the player and clears the fakes;
// a test that changes one of the bar's settings sets it back itself.
class ControlBar : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The death test's suite derives from this fixture and calls this function again; the
        // window and the globals must not be made twice.
        if (s_window)
            return;
        // Resume positions are written by this clock, which only the tests move.
        ResumeWriter::set_clock([] { return s_now; });
        g_mgr = new share::Mgr("ZrPlayer");
        g_gdata = new GData;
        s_window = new MainWindow(nullptr);
        g_gdata->set_main_window(s_window);
        s_window->show();
    }

    void SetUp() override
    {
        // Notes each box's text and answers 0 without waiting for a user. As the hook captures the
        // fixture, TearDown takes it out again.
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            m_boxes.append(call.text);
            return 0;
        });
        m_lesson.path = kLesson;
        // The course only points to the lesson. Both are members, so they live through the test's
        // body and the stop in TearDown.
        m_course.files = {&m_lesson};
    }

    void TearDown() override
    {
        // Comes first, so that a reader still held by a test that ended early can finish.
        FakeEngine::let_meta_reads_go();
        // Stopping makes engine calls of its own, so the fake engine is cleared after it and the
        // next test starts with an empty list.
        bar()->slot_stopPlayer();
        ScriptedNet::uninstall();
        FakeEngine::clear();
        // A test that expects a box has to clear it; what is left here counts as unexpected.
        EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
        zr::MessageBox::setHook({});
    }

    static PlayCtrlBar* bar() { return s_window->findChild<PlayCtrlBar*>("playctrlbar"); }
    // Name and type must both match a widget of the bar's form, otherwise findChild() gives null.
    template <typename T>
    static T* child(const char* name) { return bar()->findChild<T*>(name); }
    static void click(const char* button) { QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton); }
    static QString labelText(const char* name) { return child<QLabel>(name)->text(); }
    static JXSliderSeekPos* seekSlider() { return child<JXSliderSeekPos>("horizontalSlider_seek"); }

    // Finds a hidden caption too, since the tests look at it before it shows; null when the scene
    // has none.
    static GraphicsTextItem* caption()
    {
        for (QGraphicsItem* item : bar()->scene()->items()) {
            if (auto* found = dynamic_cast<GraphicsTextItem*>(item))
                return found;
        }
        return nullptr;
    }

    // Starts the lesson through the whole start chain and forgets the calls of the start.
    void play()
    {
        bar()->slot_startPlayerAsy(kLesson, reinterpret_cast<quintptr>(&m_course));
        // State 1 is playing, 2 paused and 0 stopped. The start goes on through queued answers, so
        // the event loop has to run until it gets there. On a timeout the assertion leaves only
        // this function.
        ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 1; }, 5000));
        FakeEngine::clear();
    }

    // A progress report of the engine, delivered.
    static void report(long long position, long long duration)
    {
        // The callbacks of the player made last. The pointer is read here and copied into the
        // report, so the engine's thread does not look it up itself.
        zr::CtrlFunc* table = FakeEngine::last_table();
        fromEngine([=] { table->on_progress(table, position, duration); });
        // Delivers what the report queued at once, so a test can check the result on its next line
        // without running the event loop.
        QCoreApplication::sendPostedEvents();
    }

    // The end report of the engine, delivered.
    static void endReport()
    {
        zr::CtrlFunc* table = FakeEngine::last_table();
        // Unlike on_progress, which gets the table itself, on_state gets the state_user kept in
        // it. Code 1 is the end; 17, used further down, is a failure to open.
        fromEngine([=] { table->on_state(table->state_user, 1, 0, ""); });
        QCoreApplication::sendPostedEvents();
    }

    // The text is "position|duration" in milliseconds, such as "1000|600000" for one second into
    // ten minutes.
    static QString stored(const QString& url)
    {
        return g_mgr->config->value(("PLAY_TIME/" + url).toUtf8().constData()).toString();
    }

    // The main window switches full screen by a queued call, which this delivers.
    static void key(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(type, key, modifiers);
        // Sent straight to the main window, so the result does not depend on which widget has the
        // focus; sendEvent() returns when the event has been handled, so it may live on the stack.
        QCoreApplication::sendEvent(s_window, &event);
        QCoreApplication::sendPostedEvents();
    }

    // Sends both halves because the arrow keys act on the release.
    static void pressKey(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        key(QEvent::KeyPress, k, modifiers);
        key(QEvent::KeyRelease, k, modifiers);
    }

    QStringList m_boxes;
    CourseData m_course;
    tree::ItemData m_lesson;
    static inline MainWindow* s_window = nullptr;
    // Milliseconds on the clock of the resume positions. The tests share it and only ever add to
    // it.
    static inline qint64 s_now = 0;
};

// gtest runs suites whose names end in "DeathTest" before the others, which needs a class of that
// name.
class ControlBarDeathTest : public ControlBar
{
};

// What the start chain has in flight. Each request it makes takes the next id; those that the
// scripted module was not asked for are meta readers, whose threads end once their answers are
// queued.
class InFlight
{
public:
    // Takes the starting values, so it has to be made before the start that it is to follow.
    // Asking for an id uses one up, which deliver() allows for.
    explicit InFlight(const ScriptedNet& net)
        : m_net(net)
        , m_lastId(NetMgr::instance()->get_id())
        , m_readersEnded(FakeEngine::reader_threads_ended())
        , m_signedUrls(net.calls().size())
    {
    }

    // Delivers what is queued once every meta reader made so far has queued its answer.
    void deliver()
    {
        const int id = NetMgr::instance()->get_id();
        const auto signedUrls = m_net.calls().size();
        // With 10 as the last id, an online start takes 11 for its signed URL and 12 for its meta
        // reader, and this call gets 13. 13 - 10 - 1 gives 2 requests; less the 1 that the
        // scripted module saw, 1 reader is added.
        m_readers += id - m_lastId - 1 - int(signedUrls - m_signedUrls);
        // The marks move on while the readers add up, so a test may call this again after a
        // further start.
        m_lastId = id;
        m_signedUrls = signedUrls;
        const int expected = m_readersEnded + m_readers;
        // Compares for equality, so a reader that the ids do not account for fails here too. The
        // event loop runs during the wait and may deliver some answers already.
        EXPECT_TRUE(QTest::qWaitFor([&] { return FakeEngine::reader_threads_ended() == expected; }, 5000));
        // The last reader may end after the loop's final turn; its answer is queued by then and
        // delivered here.
        QCoreApplication::sendPostedEvents();
    }

private:
    const ScriptedNet& m_net;
    int m_lastId;
    const int m_readersEnded;
    std::size_t m_signedUrls;
    int m_readers = 0;
};

} // namespace

// Reads the shared bar before another test of this suite has moved it, so it has to remain the
// first one defined.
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
    // Holds as long as no earlier test has started a lesson, because the bar remembers the last
    // one and would start it again.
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

    // Sent while paused: this is the position from which the lesson starts again at the end of the
    // test.
    report(2000, 30000);
    FakeEngine::clear();
    click("pushButton_play");
    // The speed step is sent again after the resume; 0 is normal speed.
    EXPECT_EQ(FakeEngine::calls(), (Calls{"resume()", "speed(0)"}));
    EXPECT_EQ(bar()->state(), 1);
    EXPECT_TRUE(child<QPushButton>("pushButton_play")->isChecked());
    EXPECT_EQ(seekSlider()->value(), 0) << "until the next report";

    // Stopped after a lesson, the button starts it again through the start chain.
    bar()->slot_stopPlayer();
    FakeEngine::clear();
    click("pushButton_play");
    ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 1; }, 5000));
    // The start position goes to the engine in microseconds: the 2000 ms reported above become
    // 2000000.
    EXPECT_EQ(FakeEngine::calls().front(), "play_old(" + kLessonUtf8 + ",2000000)");
}

TEST_F(ControlBar, StopButtonSeeksToTheStartStopsAndForgetsThePosition)
{
    play();
    report(1500, 3000);
    QSignalSpy stopped(bar(), &PlayCtrlBar::sg_stop);
    FakeEngine::clear();
    click("toolButton_stop");

    // The seek carries the position 0 and the duration last reported, 3000 ms.
    EXPECT_EQ(FakeEngine::calls(), (Calls{"seek(0,3000)", "destroyLater()"}));
    EXPECT_EQ(bar()->state(), 0);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(seekSlider()->value(), 0);
    EXPECT_FALSE(child<QAbstractButton>("toolButton_stop")->isEnabled());
    // Neither value can be a stored one, so the zeros below show that load_play_time() wrote both.
    int position = -1;
    int duration = -1;
    load_play_time(kLesson, &position, &duration);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(duration, 0);

    click("pushButton_play");
    ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 1; }, 5000));
    EXPECT_EQ(FakeEngine::calls().back(), "speed(0)");
    // The list was not cleared after the stop, so entries 0 and 1 are its seek and destroyLater, 2
    // is the new start and 3 its speed.
    EXPECT_EQ(FakeEngine::calls()[2], "play_old(" + kLessonUtf8 + ",0)") << "the next start begins at 0";
}

TEST_F(ControlBar, SpeedStepsBetweenPointEightAndTwoAndHoldForLaterLessons)
{
    // Without a player the steps are only stored.
    for (int press = 0; press < 12; ++press)
        click("toolButton_fast");
    // Ten steps of 0.1 lead from 1.0x to 2.0x; the last two of the twelve presses push against the
    // limit and change nothing.
    EXPECT_EQ(labelText("label_speed_left"), "2.0x");
    EXPECT_EQ(labelText("label_speed_right"), "2.0x");
    // 2.0x to 0.8x takes twelve steps, so two of these presses push against the lower limit.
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
    // The engine gets the difference from normal speed in percent: 0.9x is -10, 1.1x is 10 and
    // 0.8x is -20.
    EXPECT_EQ(FakeEngine::calls().back(), "speed(-10)") << "the step chosen before holds for the next lesson";

    FakeEngine::clear();
    click("toolButton_fast");
    click("toolButton_fast");
    EXPECT_EQ(FakeEngine::calls(), (Calls{"speed(0)", "speed(10)"}));
    EXPECT_EQ(labelText("label_speed_left"), "1.1x");
    while (labelText("label_speed_left") != "0.8x")
        click("toolButton_slow");
    EXPECT_EQ(FakeEngine::calls().back(), "speed(-20)");
    // Two steps up from 0.8x bring the shared bar back to 1.0x, on which the speed(0) expected by
    // other tests depends.
    click("toolButton_fast");
    click("toolButton_fast");
}

TEST_F(ControlBar, VolumeAndMuteGoToThePlayerOrEngineWide)
{
    auto* volume = child<QSlider>("horizontalSlider_volume");
    // There is no player yet, so this and the volume go out as engine-wide calls, logged with the
    // prefix S_.
    click("toolButton_silence");
    volume->setValue(40);
    EXPECT_EQ(FakeEngine::calls(), (Calls{"S_muteSound(1)", "S_setVolume(40)"}));

    play();
    // The second click undoes the first, now through the player: muteSound gets 0, and the shared
    // bar is left with its sound on.
    click("toolButton_silence");
    volume->setValue(70);
    EXPECT_EQ(FakeEngine::calls(), (Calls{"muteSound(0,100)", "setVolume(70,100)"}));
    // Puts the shared slider at 100 for the tests that follow.
    volume->setValue(100);
}

TEST_F(ControlBar, ListAndScreenshotButtonsSignal)
{
    // The previous and next buttons are disabled while the bar is stopped, so a lesson has to play
    // before they can be clicked.
    play();
    QSignalSpy next(bar(), &PlayCtrlBar::sg_play_next);
    QSignalSpy mode(bar(), &PlayCtrlBar::sg_mode);
    QSignalSpy shot(bar(), &PlayCtrlBar::sg_shot);
    click("toolButton_seek_pre");
    click("toolButton_seek_next");
    ASSERT_EQ(next.count(), 2);
    // One signal serves both buttons: false asks for the previous lesson, true for the next.
    EXPECT_FALSE(next[0][0].toBool());
    EXPECT_TRUE(next[1][0].toBool());

    click("toolButton_mode");
    click("toolButton_mode");
    bar()->slot_mode(1);
    bar()->slot_mode(1);
    bar()->slot_mode(7);
    // The two clicks give 1 and 0 and the first slot_mode(1) gives 1 again; the repeated 1 and the
    // 7 add nothing.
    ASSERT_EQ(mode.count(), 3) << "the mode is signalled only when it changes";
    EXPECT_EQ(mode[0][0].toInt(), 1);
    EXPECT_EQ(mode[1][0].toInt(), 0);
    EXPECT_EQ(mode[2][0].toInt(), 1);
    EXPECT_TRUE(child<QToolButton>("toolButton_mode")->isChecked());
    // Back to mode 0, as the bar is shared.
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
    // A short lesson gets one slider step for each millisecond.
    EXPECT_EQ(seekSlider()->maximum(), 3000);
    EXPECT_EQ(seekSlider()->value(), 1000);

    report(1800000, 3600000);
    // Each time is written by its own length: the hours appear in the duration only.
    EXPECT_EQ(labelText("label_time"), "30:00/01:00:00");
    // An hour is scaled down to 10000 steps instead: 1800000 of 3600000 ms is half, so the slider
    // stands at 5000.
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
    // Drops the pause and resume calls of the space key, so that the list below holds the seeks
    // alone.
    FakeEngine::clear();

    key(QEvent::KeyPress, Qt::Key_Left);
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_TRUE(FakeEngine::calls().empty());
    key(QEvent::KeyRelease, Qt::Key_Left);
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(FakeEngine::calls(), (Calls{"seekIncrement(-10)", "seekIncrement(10)"}));
}

// Wherever the focus is in the main window the player's keys are the bar's, and the focused
// widget does not take them too; only a text field keeps them.
TEST_F(ControlBar, KeysReachThePlayerWhereverTheFocusIsButInATextField)
{
    auto* panelButton = s_window->findChild<QPushButton*>("pushButton_net");
    auto* tree = s_window->findChild<QTreeWidget*>("player_list");
    ASSERT_NE(panelButton, nullptr);
    ASSERT_NE(tree, nullptr);
    // Made on the stack although the window is its parent: it is destroyed first, at the end of
    // the test, and takes itself out of the window's children.
    QLineEdit field(s_window);
    QSignalSpy clicked(panelButton, &QAbstractButton::clicked);
    play();
    const struct {
        QWidget* focus;
        bool playerKeys;
    } cases[] = {{panelButton, true}, {tree, true}, {&field, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus->metaObject()->className());
        const int before = bar()->state();
        FakeEngine::clear();
        // QTest hands the key to the given widget directly, so the window need not be active for
        // it to count as the focused one.
        QTest::keyClick(c.focus, Qt::Key_Space);
        // 3 - before swaps 1 and 2. The button's turn goes from playing to paused, the tree's back
        // to playing, and the text field's leaves it playing.
        EXPECT_EQ(bar()->state(), c.playerKeys ? 3 - before : before); // playing 1, paused 2
        FakeEngine::clear();
        QTest::keyClick(c.focus, Qt::Key_Left);
        EXPECT_EQ(FakeEngine::calls(), c.playerKeys ? Calls{"seekIncrement(-10)"} : Calls{});
    }
    EXPECT_EQ(clicked.count(), 0) << "Space did not click the focused button";
    EXPECT_EQ(field.text(), " ");
}

TEST_F(ControlBar, EscapeLeavesFullScreenAndControlReturnSwitches)
{
    auto* full = child<QPushButton>("pushButton_full");
    // Out of full screen neither key may switch it on; Alt+Return is tried again in full screen,
    // where it must not switch it off.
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
    // The button has to follow the window whichever way the switch was made, or its next click
    // would show the wrong state.
    EXPECT_FALSE(full->isChecked());

    pressKey(Qt::Key_Return, Qt::ControlModifier);
    pressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(s_window->is_full_screen());

    QTest::mouseClick(full, Qt::LeftButton);
    // The click only queues the switch; key() delivers it by itself, a mouse click does not.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(s_window->is_full_screen());
    bar()->slot_fullscreen_change();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(s_window->is_full_screen());
    EXPECT_FALSE(full->isChecked());
}

// Whatever belongs to a start that the user has since replaced or stopped arrives late and moves
// nothing: not the slider, the time text, the play state, the engine or the list.
TEST_F(ControlBar, LateEventsOfAReplacedOrStoppedStartMoveNothing)
{
    // Takes over the network calls until TearDown uninstalls it.
    ScriptedNet& net = ScriptedNet::install();
    const std::string signedUrl = "http://media.example/a.mp4?sig=1";
    net.script("GetSignedUrl", true, R"({"errcode":0,"signed_url":")" + signedUrl + R"("})");

    const QString other = "/lessons/other.mp4";
    tree::ItemData otherLesson;
    otherLesson.path = other;
    tree::ItemData broken;
    broken.path = "/lessons/unplayable.mp4";
    // The replacing lesson and the one with the failing meta read belong to the same course, so a
    // follow-up changes the lesson and not always the course.
    m_course.files = {&m_lesson, &otherLesson, &broken};
    tree::ItemData ad;
    ad.duration = 1; // seconds
    tree::ItemData afterAd;
    afterAd.path = "/lessons/after-ad.mp4";
    CourseData adCourse;
    adCourse.files = {&afterAd};
    adCourse.ad = &ad;
    tree::ItemData online;
    online.download_url = "http://media.example/a.mp4";
    CourseData onlineCourse;
    onlineCourse.files = {&online};
    onlineCourse.token = "token";

    const auto start = [](const QString& url, CourseData& course) {
        bar()->slot_startPlayerAsy(url, reinterpret_cast<quintptr>(&course));
    };
    // Finds a hidden advertisement as well, and gives null when the scene has none.
    const auto adItem = [] {
        for (QGraphicsItem* item : bar()->scene()->items()) {
            if (auto* found = dynamic_cast<AdGraphicsItem*>(item))
                return found;
        }
        return static_cast<AdGraphicsItem*>(nullptr);
    };
    using FollowUp = std::function<void()>;
    // The events below are built before any round has its InFlight, so they reach it through this
    // pointer, which each round sets anew.
    InFlight* inFlight = nullptr;

    // Each sends a first start and, while its event is still to come, the follow-up.
    const struct {
        const char* name;
        std::function<void(const FollowUp&)> run;
    } events[] = {
        {"a queued progress report",
         [&](const FollowUp& followUp) {
             play();
             report(1000, 3000);
             // Read before the follow-up, because a newer start would make last_table() return
             // another player's callbacks.
             zr::CtrlFunc* table = FakeEngine::last_table();
             // fromEngine() returns with the report queued, and sendPostedEvents() is left out on
             // purpose: the report is still on its way when the follow-up runs.
             fromEngine([=] { table->on_progress(table, 2000, 4000); });
             followUp();
         }},
        {"a queued end report",
         [&](const FollowUp& followUp) {
             play();
             report(1000, 3000);
             zr::CtrlFunc* table = FakeEngine::last_table();
             fromEngine([=] { table->on_state(table->state_user, 1, 0, ""); });
             followUp();
         }},
        {"a meta-read answer",
         [&](const FollowUp& followUp) {
             // start() does not wait for the read. The answer needs the event loop, which does not
             // run before the follow-up, so it surely comes later.
             start(kLesson, m_course);
             followUp();
         }},
        {"a meta-read failure box",
         [&](const FollowUp& followUp) {
             start(broken.path, m_course);
             followUp();
         }},
        {"a meta-read answer of a course with an advertisement",
         [&](const FollowUp& followUp) {
             // Here the follow-up comes before the meta answer, so the advertisement must not
             // appear at all; in the next event it comes while the countdown is running.
             start(afterAd.path, adCourse);
             followUp();
         }},
        {"an advertisement's end",
         [&](const FollowUp& followUp) {
             start(afterAd.path, adCourse);
             // Brings the meta answer, which shows the advertisement and arms its countdown.
             inFlight->deliver();
             ASSERT_NE(adItem(), nullptr) << "the meta answer shows the advertisement";
             ASSERT_TRUE(adItem()->isVisible());
             ASSERT_TRUE(adItem()->counting());
             followUp();
             EXPECT_FALSE(adItem()->isVisible());
             EXPECT_FALSE(adItem()->counting()) << "the countdown was stopped";
             // Should its end come all the same, it starts nothing.
             adItem()->slot_finished();
         }},
        {"a signed-URL answer",
         [&](const FollowUp& followUp) {
             net.hold("GetSignedUrl");
             bool returned = false;
             // An online start does not return before its signed URL is answered, so the follow-up
             // has to come from a timer that fires in the event loop in which the start waits.
             QTimer::singleShot(0, bar(), [&] {
                 EXPECT_FALSE(returned) << "the start still waits for its signed URL";
                 followUp();
                 // Without this the held request would keep start() from returning.
                 net.let_go("GetSignedUrl");
             });
             start(online.download_url, onlineCourse);
             returned = true;
         }},
        {"an open failure's end report",
         [&](const FollowUp& followUp) {
             play();
             // Copied for the thread, and taken while the first player is still the last one made.
             zr::CtrlFunc* table = FakeEngine::last_table();
             // The engine waits until its box is closed, so the reports come from a thread that
             // the GUI thread does not wait for.
             std::thread engine([=] {
                 table->on_state(table->state_user, 17, 0, "");
                 table->on_state(table->state_user, 1, 0, "");
             });
             // Runs the event loop so that the box can come up on the GUI thread; the engine's
             // thread goes on to its end report only after that.
             const bool shown = QTest::qWaitFor([&] { return !m_boxes.isEmpty(); }, 5000);
             // Joined before the assertion below can leave the function, since destroying a
             // std::thread that was not joined ends the program. The end report is queued by now
             // but not delivered.
             engine.join();
             ASSERT_TRUE(shown);
             EXPECT_EQ(m_boxes.join('|').toStdString(), "打开视频失败，视频不完整或已经损坏。");
             // This box is expected; the check at the end of the round is for those that come
             // after the follow-up.
             m_boxes.clear();
             followUp();
         }},
    };

    for (const auto& event : events) {
        for (const bool restart : {true, false}) {
            SCOPED_TRACE(std::string(event.name) + (restart ? ", after a newer start" : ", after a stop"));
            // Ends what the round before left playing, so that every round begins stopped.
            bar()->slot_stopPlayer();
            // Emptied so that the online lesson asks for a signed URL again in this round.
            online.play_url.clear();
            // Made after the stop and before the first start, so its count covers just this
            // round's requests.
            InFlight pending(net);
            inFlight = &pending;
            QSignalSpy ended(bar(), &PlayCtrlBar::sg_callback_stop);
            QString time;
            int value = 0;
            int maximum = 0;
            QString position;
            event.run([&] {
                if (restart)
                    start(other, m_course);
                else
                    bar()->slot_stopPlayer();
                // Taken after the follow-up, which may change these itself; from here on the late
                // event must leave them as they are.
                time = labelText("label_time");
                value = seekSlider()->value();
                maximum = seekSlider()->maximum();
                position = stored(kLesson);
                // Drops the calls of the first start and of the stop. A newer start calls the
                // engine only after its own meta answer, so its calls are still to come and are
                // the ones checked below.
                FakeEngine::clear();
            });
            // Lets the late event and, after a restart, the newer start's own answer arrive.
            pending.deliver();

            EXPECT_EQ(bar()->state(), restart ? 1 : 0);
            // -1 is the start position for a lesson that has none stored: no progress is reported
            // for this one in the test.
            const Calls otherStarts{"play_old(" + other.toStdString() + ",-1)", "speed(0)"};
            EXPECT_EQ(FakeEngine::calls(), restart ? otherStarts : Calls{});
            EXPECT_EQ(labelText("label_time"), time);
            EXPECT_EQ(seekSlider()->maximum(), maximum);
            // A new start puts the slider back to 0 but leaves its range until the first report; a
            // stop changes nothing after the values were taken.
            EXPECT_EQ(seekSlider()->value(), restart ? 0 : value);
            EXPECT_EQ(stored(kLesson), position);
            EXPECT_EQ(ended.count(), 0);
            const AdGraphicsItem* ad = adItem();
            EXPECT_FALSE(ad && ad->isVisible()) << "no advertisement shows over what follows";
            EXPECT_FALSE(ad && ad->counting()) << "no advertisement counts down";
            const Calls reads = FakeEngine::meta_reads();
            EXPECT_EQ(std::count(reads.begin(), reads.end(), signedUrl), 0) << "the online lesson was not opened";
            EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
            // Keeps a box that failed this round from failing the ones after it as well.
            m_boxes.clear();
        }
    }
}

// Every start makes a meta reader, and an online one a signed URL request too: however many
// lessons are played, none of them stays behind.
TEST_F(ControlBar, PlaysLeaveNoRequestBehind)
{
    ScriptedNet& net = ScriptedNet::install();
    // The number of signed URL calls is checked below, so counting begins here.
    net.reset();
    net.script("GetSignedUrl", true, R"({"signed_url":"http://media.example/b.mp4?sig=2"})");
    tree::ItemData online;
    online.download_url = "http://media.example/b.mp4";
    CourseData onlineCourse;
    onlineCourse.files = {&online};
    // Compared as a difference, because requests of the program or of earlier tests may still be
    // counted.
    const int before = NetMgr::instance()->count();
    for (int round = 0; round < 10; ++round) {
        play();
        // The start fills in the play address; emptied, it makes each round ask the platform
        // again, which gives the ten calls expected.
        online.play_url.clear();
        // Replaces the local lesson without a stop in between, so each round also leaves a playing
        // lesson behind.
        bar()->slot_startPlayerAsy(online.download_url, reinterpret_cast<quintptr>(&onlineCourse));
        ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 1; }, 5000));
    }
    EXPECT_EQ(net.calls().size(), 10u);
    // Requests go away through the event loop, hence the wait. The count may end below `before` if
    // one counted at the outset has gone meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return NetMgr::instance()->count() <= before; }, 5000))
        << NetMgr::instance()->count() - before << " requests left";
}

// A start left while its meta read runs: the reader stays until the read ends and then goes;
// what it read, or its failure, shows and starts nothing.
TEST_F(ControlBar, AMetaReaderLeftWhileItReadsGoesWhenTheReadEnds)
{
    tree::ItemData broken;
    broken.path = "/lessons/unplayable.mp4";
    m_course.files = {&m_lesson, &broken};
    for (const QString& lesson : {kLesson, broken.path}) {
        SCOPED_TRACE(lesson.toStdString());
        const int before = NetMgr::instance()->count();
        // Holds the read open, so that the stop surely comes while it is running.
        FakeEngine::hold_meta_reads();
        bar()->slot_startPlayerAsy(lesson, reinterpret_cast<quintptr>(&m_course));
        // The entry shows that the reader has begun its read and is not merely about to.
        ASSERT_TRUE(QTest::qWaitFor([] { return !FakeEngine::meta_reads().empty(); }, 5000));
        bar()->slot_stopPlayer();
        // Carries out pending deleteLater() calls, which a plain sendPostedEvents() may leave for
        // later. A reader marked for deletion too early would be gone after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(NetMgr::instance()->count(), before + 1) << "the reader stays while its read runs";

        // Drops the calls made so far, so the empty list at the end of the turn speaks for what
        // the ending read brings about.
        FakeEngine::clear();
        FakeEngine::let_meta_reads_go();
        EXPECT_TRUE(QTest::qWaitFor([&] { return NetMgr::instance()->count() == before; }, 5000));
        EXPECT_EQ(bar()->state(), 0);
        EXPECT_TRUE(FakeEngine::calls().empty());
    }
}

TEST_F(ControlBar, TenSecondsOfPlayWriteThePositionAtMostThreeTimes)
{
    play();
    int writes = 0;
    // Writes are recognised by a change of the stored text, so the comparison starts from whatever
    // earlier tests have left there.
    QString last = stored(kLesson);
    // 41 reports, with the clock moving on as far as the position. Each has a position of its own,
    // so each write changes the text; written without holding back, all 41 would count.
    for (qint64 played = 250; played <= 10250; played += 250) {
        s_now += 250;
        report(played, 600000);
        if (stored(kLesson) != last) {
            ++writes;
            last = stored(kLesson);
        }
    }
    EXPECT_GE(writes, 2) << "the position is still written while the lesson plays";
    EXPECT_LE(writes, 3);
}

TEST_F(ControlBar, PauseSeekStopAndTheLessonsEndWriteThePositionAtOnce)
{
    const auto clickSlider = [] {
        JXSliderSeekPos* slider = seekSlider();
        // A click in the middle of the slider asks for half of 600000 ms, which the case reports
        // back as 300000.
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, slider->height() / 2));
    };
    // The fake engine does not move by itself, so the seek cases send the report that a seek would
    // bring: 1000 ms and the key's ten seconds make 11000. The lesson's end stores 0, not 600000,
    // so that it does not resume at its last moment.
    const struct {
        const char* name;
        std::function<void()> act;
        const char* stored;
    } cases[] = {
        {"pause", [] { click("pushButton_play"); }, "1000|600000"},
        {"a stop", [] { bar()->slot_stopPlayer(); }, "1000|600000"},
        {"the lesson's end", [] { report(600000, 600000); endReport(); }, "0|600000"},
        {"a seek by key", [] { pressKey(Qt::Key_Right); report(11000, 600000); }, "11000|600000"},
        {"a seek on the slider", [&] { clickSlider(); report(300000, 600000); }, "300000|600000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        play();
        // Moves the clock a full interval past any earlier write, so the report of 500 is written
        // at once. The clock then stands still, so the report of 1000 is held back until the
        // action of the case.
        s_now += ResumeWriter::kIntervalMs;
        report(500, 600000);
        ASSERT_EQ(stored(kLesson), "500|600000");
        report(1000, 600000);
        ASSERT_EQ(stored(kLesson), "500|600000") << "held back while the lesson plays";
        c.act();
        EXPECT_EQ(stored(kLesson), c.stored);
        bar()->slot_stopPlayer();
    }
}

// However the program ends, the position held back between two writes reaches the settings file.
TEST_F(ControlBarDeathTest, EveryWayOutWritesTheHeldBackPosition)
{
    // Each way out runs in a new process that starts the program afresh up to this point, rather
    // than in a fork of one that may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        std::function<void()> ending; // run by the event loop
    } ways[] = {
        {"the program's own exit", [] { zr::AppExit::exit(0); }},
        {"the window manager closing the last window",
         [] {
             // Sent to the QWindow, where a request from the window manager arrives, rather than
             // by calling close() on the widget.
             QCloseEvent close;
             QCoreApplication::sendEvent(s_window->windowHandle(), &close);
         }},
        {"an error that quits",
         [] { QMetaObject::invokeMethod(s_window, "slot_error", Q_ARG(QString, "播放失败"), Q_ARG(bool, true)); }},
    };
    // Each way gets a position of its own, 8000, 9000 and 10000, so a value left in the file by
    // the way before cannot pass for this one's.
    int heldBack = 7000;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        heldBack += 1000;
        // The block runs in the child process. The parent sees its exit code only, so it must be 0
        // for all three ways, the error included.
        EXPECT_EXIT(
            {
                play();
                s_now += ResumeWriter::kIntervalMs;
                report(500, 600000);
                report(heldBack, 600000);
                QTimer::singleShot(0, way.ending);
                std::exit(QApplication::exec());
            },
            testing::ExitedWithCode(0), "");
        // What the child held in memory is gone; the settings file is what carries its result over
        // to this process.
        QSettings written(g_mgr->config->path(), QSettings::IniFormat);
        EXPECT_EQ(written.value("PLAY_TIME/" + kLesson).toString().toStdString(), std::to_string(heldBack) + "|600000");
    }
}

// A second after the start the course's caption shows over the video and moves in the course's
// manner; it hides when the lesson stops. The course's text strip shows under the video.
TEST_F(ControlBar, CaptionShowsASecondAfterTheStartAndHidesWhenTheLessonStops)
{
    m_course.mark_content = "<b>caption</b>";
    // Manner 2 is the one that moves in lanes, as the mode checked below shows.
    m_course.show_mark = 2;
    tree::ItemData node;
    node.remark2 = R"({"text":"sale"})";
    // The course keeps a pointer to the node, whose remark2 holds the strip's text as JSON.
    m_course.course_item = &node;
    play();
    GraphicsTextItem* text = caption();
    ASSERT_NE(text, nullptr);
    // Above the advertisement's 99.
    EXPECT_EQ(text->zValue(), 100);
    EXPECT_FALSE(text->isVisible());
    auto* strip = bar()->view()->findChild<AdLabel*>();
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->text(), "  sale");
    // Announces a picture of 1280 by 720 by hand; the caption takes its font size and its area
    // from this.
    emit bar()->view()->sg_frameSizeChanged(1280, 720);
    EXPECT_EQ(text->font().pointSize(), 14);

    ASSERT_TRUE(QTest::qWaitFor([&] { return text->isVisible(); }, 5000));
    // Markup is shown as it is written and not interpreted.
    EXPECT_EQ(text->toPlainText(), "<b>caption</b>");
    EXPECT_EQ(TextMarkMotion::instance().mode(), TextMarkMotion::kLanes);
    const QPointF resting = text->pos();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->pos() != resting; }, 5000)) << "the caption reaches its lane";
    // The picture is centred on the scene's origin, so it spans -640 to 640 and -360 to 360. With
    // a margin of 30, x starts at -610, and y lies between -330 and 330 less the caption's height.
    EXPECT_GE(text->x(), -640 + 30);
    EXPECT_GE(text->y(), -360 + 30);
    EXPECT_LE(text->y(), 360 - 30 - int(text->boundingRect().height()));

    bar()->slot_stopPlayer();
    EXPECT_FALSE(text->isVisible());
    EXPECT_FALSE(TextMarkMotion::instance().running());
    EXPECT_TRUE(strip->isHidden());
}

// A lesson whose first picture comes after the caption's second: the caption waits, hidden,
// and then moves over that picture's area, not the last lesson's.
TEST_F(ControlBar, OnASlowStartTheCaptionWaitsForTheFirstPicture)
{
    m_course.mark_content = "the last lesson";
    m_course.show_mark = 1;
    play();
    GraphicsTextItem* text = caption();
    ASSERT_NE(text, nullptr);
    // Leaves an area of 1920 by 1080 behind, which the next lesson's caption must not move over.
    emit bar()->view()->sg_frameSizeChanged(1920, 1080);
    bar()->slot_stopPlayer();

    m_course.mark_content = "caption";
    play();
    // The new text is set when the caption's second is over, so it marks the moment at which the
    // caption would have shown had there been a picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->toPlainText() == "caption"; }, 5000)) << "the caption's second";
    EXPECT_FALSE(text->isVisible()) << "no picture yet";
    EXPECT_FALSE(TextMarkMotion::instance().running());

    emit bar()->view()->sg_frameSizeChanged(320, 240);
    // Checked without waiting: the first picture shows the caption within the signal itself.
    ASSERT_TRUE(text->isVisible());
    ASSERT_TRUE(TextMarkMotion::instance().running());
    const QPointF start = text->pos();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->pos() != start; }, 5000));
    // 320 by 240 around the origin with a margin of 30 leaves x from -130 to 130 and y from -90 to
    // 90. The last lesson's area would have allowed x down to -930. The 1 added at the right and
    // bottom allows for rounding.
    EXPECT_GE(text->x(), -160 + 30);
    EXPECT_LE(text->x() + text->boundingRect().width(), 160 - 30 + 1);
    EXPECT_GE(text->y(), -120 + 30);
    EXPECT_LE(text->y() + text->boundingRect().height(), 120 - 30 + 1);
}

// A start that another start replaced, or that was stopped, within its first second shows no
// caption: the first caption to show is the one of the lesson that plays.
TEST_F(ControlBar, OnlyTheLessonThatPlaysShowsItsCaption)
{
    m_course.mark_content = "first";
    m_course.show_mark = 1;
    tree::ItemData nextLesson;
    nextLesson.path = "/lessons/next.mp4";
    CourseData next;
    next.files = {&nextLesson};
    next.mark_content = "next";
    next.show_mark = 1;
    // Played once so that the caption's item exists; the loop follows that same item through all
    // the later starts.
    play();
    GraphicsTextItem* text = caption();
    ASSERT_NE(text, nullptr);

    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "stopped, then another start" : "replaced by another start");
        bar()->slot_stopPlayer();
        play();
        emit bar()->view()->sg_frameSizeChanged(640, 360); // its first picture
        QStringList shown;
        // Declared after `shown`, so it is destroyed first at the end of each turn, and with it
        // the connection whose lambda writes to `shown`.
        QObject watcher;
        QObject::connect(text, &QGraphicsObject::visibleChanged, &watcher, [&] {
            if (text->isVisible())
                shown << text->toPlainText();
        });
        // On the first turn the next start replaces the playing lesson directly, on the second it
        // follows a stop; both come before the first lesson's second is over.
        if (stopFirst)
            bar()->slot_stopPlayer();
        bar()->slot_startPlayerAsy(nextLesson.path, reinterpret_cast<quintptr>(&next));
        ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 1; }, 5000));
        EXPECT_FALSE(text->isVisible());
        // The next lesson's own first picture; its caption still has to wait for its second.
        emit bar()->view()->sg_frameSizeChanged(640, 360);
        ASSERT_TRUE(QTest::qWaitFor([&] { return text->isVisible(); }, 5000));
        // Holds the text of every showing in this turn, so a brief appearance of the first caption
        // would read "first|next".
        EXPECT_EQ(shown.join('|').toStdString(), "next");
    }
}
