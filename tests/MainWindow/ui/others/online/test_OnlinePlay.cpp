// Online lessons of the loopback test platform, through the real network module and engine.
#include "GData.h"
#include "ItemData.h"
#include "BoxWatcher.h"
#include "MainWindow.h"
#include "NetMgr.h"
#include "OnlineLessonTest.h"
#include "PlayCtrlBar.h"
#include "StartForm.h"

#include <QLabel>
#include <QMovie>
#include <QSignalSpy>
#include <QTest>

namespace {

class OnlinePlay : public OnlineLessonTest
{
protected:
    // Plays the lesson to its start; returns how many requests the start made.
    int play()
    {
        QSignalSpy started(bar(), &PlayCtrlBar::sg_start);
        const int before = NetMgr::instance()->get_id();
        startLesson();
        EXPECT_TRUE(started.count() == 1 || started.wait(20000)) << boxTexts().join('|').toStdString();
        return NetMgr::instance()->get_id() - before - 1;
    }
};

} // namespace

TEST_F(OnlinePlay, OneSignedUrlServesTwoPlaysOfALesson)
{
    m_lesson->play_url.clear();
    EXPECT_EQ(play(), 2); // the signed URL and the meta read
    const QString signedUrl = m_lesson->play_url;
    EXPECT_TRUE(signedUrl.contains("sig=")) << signedUrl.toStdString();
    EXPECT_EQ(bar()->current_url(), signedUrl);
    EXPECT_EQ(play(), 1); // the meta read only
    EXPECT_EQ(m_lesson->play_url, signedUrl);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    bar()->slot_stopPlayer();
}

TEST_F(OnlinePlay, RefusedSignatureAnsweredWithRetryRequestsANewOne)
{
    m_lesson->play_url = m_lesson->download_url + "?expires=1&sig=forged";
    QSignalSpy started(bar(), &PlayCtrlBar::sg_start);
    startLesson();
    ASSERT_TRUE(started.wait(20000)) << boxTexts().join('|').toStdString();
    EXPECT_EQ(boxTexts(), QStringList{"视频文件读取错误(鉴权失败，请重试)"});
    EXPECT_TRUE(m_lesson->play_url.contains("sig=") && !m_lesson->play_url.contains("forged"));
    bar()->slot_stopPlayer();
}

// The retry box answered with Esc gives the start up ("取消"), and the start page stands still,
// without its loading animation.
TEST_F(OnlinePlay, AFailedStartGivenUpWithEscStopsTheLoadingAnimation)
{
    m_lesson->play_url = m_lesson->download_url + "?expires=1&sig=forged";
    zr::MessageBox::setHook({});
    BoxWatcher escape(BoxWatcher::kEscape);
    QSignalSpy started(bar(), &PlayCtrlBar::sg_start);
    startLesson();
    auto* startPage = g_gdata->mainWindow->findChild<StartForm*>();
    ASSERT_NE(startPage, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !escape.shown.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
    ASSERT_EQ(escape.shown.size(), 1);
    EXPECT_EQ(escape.shown[0].text, "视频文件读取错误(鉴权失败，请重试)");
    EXPECT_EQ(escape.ignored, 0) << "Esc closed the box";
    EXPECT_EQ(started.count(), 0) << "no second start";
    EXPECT_TRUE(startPage->findChild<QLabel*>("label_loading")->isHidden());
    EXPECT_EQ(startPage->findChild<QMovie*>()->state(), QMovie::NotRunning);
}
