// Online lessons of the loopback test platform, through the real network module and engine.
#include "ItemData.h"
#include "NetMgr.h"
#include "OnlineLessonTest.h"
#include "PlayCtrlBar.h"

#include <QSignalSpy>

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
