// Online lessons of the loopback test platform, through the real network module and engine.
#include "CourseData.h"
#include "GData.h"
#include "ItemData.h"
#include "LibraryTest.h"
#include "LoopbackPlatform.h"
#include "MainWindow.h"
#include "NetMgr.h"
#include "PlayCtrlBar.h"
#include "StudentData.h"
#include "StudentLogin.h"
#include "UserData.h"

#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

class OnlinePlay : public LibraryTest
{
protected:
    static void SetUpTestSuite()
    {
        setenv("ZR_AUDIO_DEVICE", "null", 1);
        s_platform = std::make_unique<LoopbackPlatform>(ZR_PLATFORM_SERVER, ZR_DEMO_CATALOGUE);
        ASSERT_FALSE(s_platform->address().isEmpty());
        SetUpTestSuiteOn(*s_platform);
    }

    static void TearDownTestSuite() { s_platform.reset(); }

    void SetUp() override
    {
        LibraryTest::SetUp();
        auto* login = NetMgr::instance()->create<StudentLogin>();
        login->start("demo01", "MqDemo#01");
        ASSERT_TRUE(login->wait_answer(20000));
        StudentData* student = g_gdata->userData->find_student("demo01");
        ASSERT_NE(student, nullptr) << boxTexts().join('|').toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !student->items.isEmpty(); }, 20000));
        for (CourseData* course : student->courses) {
            CourseData* gathered = student->course_data(course->course_id);
            for (tree::ItemData* file : gathered ? gathered->files : QList<tree::ItemData*>()) {
                if (!m_lesson && !file->is_picture() && file->download_url.startsWith("http://")) {
                    m_course = gathered;
                    m_lesson = file;
                }
            }
        }
        ASSERT_NE(m_lesson, nullptr);
    }

    static PlayCtrlBar* bar() { return g_gdata->mainWindow->findChild<PlayCtrlBar*>("playctrlbar"); }

    // Plays the lesson to its start; returns how many requests the start made.
    int play()
    {
        QSignalSpy started(bar(), &PlayCtrlBar::sg_start);
        const int before = NetMgr::instance()->get_id();
        bar()->slot_startPlayerAsy(m_lesson->download_url, reinterpret_cast<quintptr>(m_course));
        EXPECT_TRUE(started.count() == 1 || started.wait(20000)) << boxTexts().join('|').toStdString();
        return NetMgr::instance()->get_id() - before - 1;
    }

    CourseData* m_course = nullptr;
    tree::ItemData* m_lesson = nullptr;
    static inline std::unique_ptr<LoopbackPlatform> s_platform;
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
    bar()->slot_startPlayerAsy(m_lesson->download_url, reinterpret_cast<quintptr>(m_course));
    ASSERT_TRUE(started.wait(20000)) << boxTexts().join('|').toStdString();
    EXPECT_EQ(boxTexts(), QStringList{"视频文件读取错误(鉴权失败，请重试)"});
    EXPECT_TRUE(m_lesson->play_url.contains("sig=") && !m_lesson->play_url.contains("forged"));
    bar()->slot_stopPlayer();
}
