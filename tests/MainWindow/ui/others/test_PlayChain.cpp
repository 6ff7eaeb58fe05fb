// The play-start chain with the real engine, video item and sound output on ALSA's file device.
#include "Config.h"
#include "GraphicsView.h"
#include "CourseData.h"
#include "GData.h"
#include "ItemData.h"
#include "MainWindow.h"
#include "MediaFixtures.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "PlayCtrlBar.h"
#include "TestEnvironment.h"
#include "VideoFrame.h"
#include "playctrlbar_player.h"
#include "win_renderimpl.h"

#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Both the sound device setup and recordedSamples() take the path from here, so what is played and
// what is measured stay the same file.
QString soundFile()
{
    return TestEnvironment::root() + "/sound.raw";
}

// One window, engine and clip serve the whole suite, while the course, the lesson and the list of
// box texts are new for each test. Settings written through g_mgr->config outlive a test, because
// g_mgr is created once.
class PlayChain : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Set before the window exists, so whatever opens the sound output later finds the file
        // device.
        setenv("ZR_AUDIO_DEVICE", ("file:FILE=" + soundFile() + ",FORMAT=raw").toLocal8Bit().constData(), 1);
        g_mgr = new share::Mgr("ZrPlayer");
        g_gdata = new GData;
        s_window = new MainWindow(nullptr);
        g_gdata->set_main_window(s_window);
        s_window->show();

        zr::fixtures::ClipSpec spec;
        spec.seconds = 2.0;
        spec.toneHz = 440.0;
        spec.toneAmplitude = 0.5;
        s_clip = TestEnvironment::root() + "/lesson.mp4";
        std::string error;
        ASSERT_TRUE(zr::fixtures::writeClip(s_clip.toStdString(), spec, &error)) << error;
    }

    void SetUp() override
    {
        // The hook records each text and answers 0. It captures this fixture object, which dies
        // with the test, so TearDown() has to clear it.
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            m_boxes.append(call.text);
            return 0;
        });
        // The course holds a pointer to m_lesson, so a test that changes m_lesson.path afterwards
        // changes what the course lists.
        m_course.files = {&m_lesson};
        m_lesson.id = 7;
        m_lesson.path = s_clip;
    }

    void TearDown() override
    {
        // Stopping comes first, while the hook still records and the course whose address play()
        // handed over still exists.
        bar()->slot_stopPlayer();
        zr::MessageBox::setHook({});
    }

    static PlayCtrlBar* bar() { return s_window->findChild<PlayCtrlBar*>("playctrlbar"); }

    // The first visible video item in the scene, or null while there is none; callers poll it.
    static zr::WinRenderImpl* videoItem()
    {
        for (QGraphicsItem* item : bar()->scene()->items()) {
            if (auto* video = dynamic_cast<zr::WinRenderImpl*>(item); video && video->isVisible())
                return video;
        }
        return nullptr;
    }

    // The frame index that the centre of the shown picture encodes, or -1.
    static int shownFrame()
    {
        zr::WinRenderImpl* video = videoItem();
        if (!video)
            return -1;
        const QRectF rect = video->boundingRect();
        QImage image(rect.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Moves the item's top left corner to the image's origin, so the picture's centre is the
        // image's centre wherever the item's own coordinates begin.
        painter.translate(-rect.topLeft());
        video->paint(&painter, nullptr, nullptr);
        painter.end();
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        return zr::fixtures::frameForColour(qRed(centre), qGreen(centre), qBlue(centre));
    }

    // The course travels as a number holding its address, so it must outlive the play.
    void play(const QString& url) { bar()->slot_startPlayerAsy(url, reinterpret_cast<quintptr>(&m_course)); }

    QStringList m_boxes;
    CourseData m_course;
    tree::ItemData m_lesson;
    static inline MainWindow* s_window = nullptr;
    static inline QString s_clip;
};

// Reads the raw file as 16-bit samples with left and right alternating. Two bytes make one sample,
// and a file that cannot be opened gives an empty list.
std::vector<short> recordedSamples()
{
    QFile file(soundFile());
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const auto* samples = reinterpret_cast<const short*>(bytes.constData());
    return std::vector<short>(samples, samples + bytes.size() / 2);
}

} // namespace

TEST_F(PlayChain, LocalLessonPlaysPictureAndSoundToItsEnd)
{
    // Removes sound left by an earlier test, which would otherwise be measured too.
    QFile::remove(soundFile());
    QSignalSpy started(bar(), &PlayCtrlBar::sg_start);
    QSignalSpy ended(bar(), &PlayCtrlBar::sg_callback_stop);
    play(s_clip);

    // The signal may come before the wait begins, and wait() notices only new ones, so the count
    // is checked first.
    ASSERT_TRUE(started.count() == 1 || started.wait(10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return videoItem() && videoItem()->boundingRect().width() == 160; }, 5000));
    EXPECT_EQ(videoItem()->boundingRect().size(), QSizeF(160, 120));
    EXPECT_GE(shownFrame(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return g_mgr->config->contains(("PLAY_TIME/" + s_clip).toUtf8().constData()); }, 3000));

    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(bar()->state(), 0);
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();

    // The left channel of the recorded sound is the clip's 440 Hz tone at half of full scale.
    // The file device does not keep time, so the silence the engine fills in is left out.
    const std::vector<short> samples = recordedSamples();
    ASSERT_GT(samples.size(), 44100u);
    double power = 0;
    int sounding = 0;
    int crossings = 0;
    // Steps over left samples only; the bounds keep both left neighbours, i - 2 and i + 2, inside
    // the list.
    for (size_t i = 2; i + 2 < samples.size(); i += 2) {
        // A single zero can belong to the tone where it crosses the axis, so only three in a row
        // count as silence.
        const bool silent = samples[i - 2] == 0 && samples[i] == 0 && samples[i + 2] == 0;
        if (silent)
            continue;
        const double left = samples[i] / 32768.0;
        power += left * left;
        ++sounding;
        if ((samples[i - 2] < 0) != (samples[i] < 0))
            ++crossings;
    }
    // More than one second of the left channel; this also keeps the divisions below away from
    // zero.
    ASSERT_GT(sounding, 44100);
    // A sine's root mean square is its amplitude over the square root of two, here about 0.354.
    EXPECT_NEAR(std::sqrt(power / sounding), 0.5 / std::sqrt(2.0), 0.05);
    // A sine crosses zero twice per cycle: 88200 sounding samples are 2 seconds, and 1760
    // crossings / (2 * 2) give 440 Hz.
    EXPECT_NEAR(crossings / (2.0 * sounding / 44100.0), 440.0, 15.0);
}

TEST_F(PlayChain, ResumePositionStartsTheEngineThere)
{
    // Position and length in milliseconds, stored before play() so that the start finds them.
    g_mgr->config->setValue(("PLAY_TIME/" + s_clip).toUtf8().constData(), "1200|2000");
    QSignalSpy started(bar(), &PlayCtrlBar::sg_start);
    play(s_clip);
    ASSERT_TRUE(started.count() == 1 || started.wait(10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return shownFrame() >= 0; }, 5000));
    EXPECT_GE(shownFrame(), 28);
}

TEST_F(PlayChain, LessonMissingFromItsCourseIsRefused)
{
    play(TestEnvironment::root() + "/not-in-the-course.mp4");
    EXPECT_EQ(m_boxes, QStringList{"未查询到对应加密视频！"});
    EXPECT_EQ(bar()->state(), 0);
}

TEST_F(PlayChain, UnreadableLessonAsksToRetry)
{
    const QString broken = TestEnvironment::root() + "/random.mp4";
    zr::fixtures::writeRandomBytes(broken.toStdString(), 40000);
    // The course must list the broken file, or the start would be refused as in the test above
    // instead of reaching the read error.
    m_lesson.path = broken;
    play(broken);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_boxes.isEmpty(); }, 10000));
    EXPECT_EQ(m_boxes.first(), "视频文件读取错误(鉴权失败，请重试)");
}

// The engine reports a source it cannot open from its own thread and waits there for the box;
// the end report that follows stops the play without moving the list on.
TEST_F(PlayChain, OpenFailureIsShownWhileTheEngineWaitsAndTheListStays)
{
    QSignalSpy started(bar(), &PlayCtrlBar::sg_start);
    QSignalSpy ended(bar(), &PlayCtrlBar::sg_callback_stop);
    play(s_clip);
    ASSERT_TRUE(started.count() == 1 || started.wait(10000));

    // The same pointer the engine hands back with its reports, so the calls below reach the
    // running play.
    void* session = bar()->make_ctrl_func().state_user;
    std::atomic<int> reported{0};
    std::thread engine([&] {
        on_state(session, 17, 0, "cannot decode");
        reported = 1;
        on_state(session, 1, 0, "");
        reported = 2;
    });
    // The wait keeps this thread's events running so that it can show the box; joining first would
    // block both threads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported == 2; }, 5000));
    engine.join();
    EXPECT_EQ(m_boxes, QStringList{"打开视频失败，视频不完整或已经损坏。"});
    // The stop comes with the end report, which is then delivered.
    ASSERT_TRUE(QTest::qWaitFor([] { return bar()->state() == 0; }, 5000));
    EXPECT_EQ(ended.count(), 0);
}

TEST_F(PlayChain, ANewStartReleasesThePlayingLessonFirst)
{
    QSignalSpy started(bar(), &PlayCtrlBar::sg_start);
    QSignalSpy stopped(bar(), &PlayCtrlBar::sg_stop);
    QSignalSpy ended(bar(), &PlayCtrlBar::sg_callback_stop);
    play(s_clip);
    ASSERT_TRUE(started.count() == 1 || started.wait(10000));
    // Only the difference counts, since the first start may already have emitted the signal.
    const int stopsBefore = stopped.count();
    play(s_clip);
    // Checked without running events in between: the old play is stopped inside the call itself.
    EXPECT_EQ(stopped.count(), stopsBefore + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() == 2; }, 10000));
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(bar()->state(), 0);
}

// A new start releases the shown picture while its size report may still wait in the queue; a
// wait that deletes released objects first (as QTest::qWaitFor does) must not hand the view a
// freed picture.
TEST_F(PlayChain, ASizeReportOfAReleasedPictureNeverReachesTheView)
{
    zr::CtrlFunc table = bar()->make_ctrl_func();
    auto* render = dynamic_cast<zr::WinRenderImpl*>(create_render(&table));
    ASSERT_NE(render, nullptr);
    // 8 by 4 pixels of 4 bytes each, so a row takes 32 bytes.
    std::vector<unsigned char> pixels(4 * 8 * 4, 0x80);
    zr::VideoFrame frame(8, 4, pixels.data(), 4 * 8, 0);
    // Drawing from another thread leaves the size report queued for this one; no events run before
    // the release below.
    std::thread([&] { render->draw_frame(&frame, 0); }).join();
    QSignalSpy fitted(bar()->view(), &GraphicsView::sg_frameSizeChanged);
    destroy_render(&table, render);
    // Deletions go first, then everything else still queued. The other order would deliver the
    // report while the picture still exists and miss the case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(fitted.isEmpty());
}
