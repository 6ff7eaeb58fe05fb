/*
 * Brings the online lesson tests to their starting state. The suite starts one loopback platform
 * and sets the library up on it; each test then logs in and picks a lesson with an http address,
 * which startLesson() hands to the play bar together with its course.
 */
#include "OnlineLessonTest.h"

#include "CourseData.h"
#include "GData.h"
#include "ItemData.h"
#include "MainWindow.h"
#include "PlayCtrlBar.h"
#include "StudentData.h"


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
    StudentData* student = logInWithLibrary("demo01", "MqDemo#01");
    ASSERT_NE(student, nullptr);
    for (CourseData* course : student->courses) {
        CourseData* gathered = student->course_data(course->course_id);
        for (tree::ItemData* file : gathered ? gathered->files : QList<tree::ItemData*>()) {
            // Testing m_lesson for null keeps the first match, so m_course and m_lesson stay a
            // pair.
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
