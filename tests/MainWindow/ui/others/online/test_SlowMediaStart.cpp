// An online lesson whose media the loopback test platform answers two seconds late: the window
// keeps running its event loop while the lesson starts.
#include "EventLoopWatchdog.h"
#include "ItemData.h"
#include "OnlineLessonTest.h"
#include "PlayCtrlBar.h"
#include "win_renderimpl.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>

namespace {

class SlowMedia : public OnlineLessonTest
{
protected:
    static bool showsAPicture()
    {
        for (QGraphicsItem* item : bar()->scene()->items()) {
            if (auto* video = dynamic_cast<zr::WinRenderImpl*>(item); video && !video->boundingRect().isEmpty())
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(SlowMedia, ALessonWhoseMediaAnswerLateStartsWithoutBlockingTheWindow)
{
    m_lesson->play_url.clear();
    QSignalSpy started(bar(), &PlayCtrlBar::sg_start);
    QElapsedTimer took;
    took.start();
    const EventLoopWatchdog watchdog(10);
    startLesson();
    ASSERT_TRUE(started.count() == 1 || started.wait(30000)) << boxTexts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitFor(showsAPicture, 30000));
    EXPECT_GE(took.elapsed(), 2000) << "the platform answers the lesson's media late";
    // A start that waited for the media on the GUI thread would stop the loop for the whole two
    // seconds; how short the gaps are on a given machine is the benchmarks' to measure.
    EXPECT_LT(watchdog.longest_gap_ms(), 1000);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    bar()->slot_stopPlayer();
}
