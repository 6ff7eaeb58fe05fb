#include "OnlineLessonTest.h"

#include "CourseData.h"
#include "GData.h"
#include "ItemData.h"
#include "MainWindow.h"
#include "NetMgr.h"
#include "PlayCtrlBar.h"
#include "StudentData.h"
#include "StudentLogin.h"
#include "UserData.h"

#include <QTest>

#include <cstdlib>

void OnlineLessonTest::SetUpTestSuite()
{
    setenv("ZR_AUDIO_DEVICE", "null", 1);
    s_platform = std::make_unique<LoopbackPlatform>(ZR_PLATFORM_SERVER, ZR_DEMO_CATALOGUE);
    ASSERT_FALSE(s_platform->address().isEmpty());
    SetUpTestSuiteOn(*s_platform);
}

void OnlineLessonTest::TearDownTestSuite()
{
    s_platform.reset();
}

void OnlineLessonTest::SetUp()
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

PlayCtrlBar* OnlineLessonTest::bar()
{
    return g_gdata->mainWindow->findChild<PlayCtrlBar*>("playctrlbar");
}

void OnlineLessonTest::startLesson()
{
    bar()->slot_startPlayerAsy(m_lesson->download_url, reinterpret_cast<quintptr>(m_course));
}
