#pragma once

#include "LibraryTest.h"
#include "LoopbackPlatform.h"

#include <memory>

class PlayCtrlBar;
struct CourseData;

namespace tree {
struct ItemData;
}

// Logged in as demo01 on the loopback test platform that the test program names, with an online
// lesson of the account's library, the real network module and the real engine.
class OnlineLessonTest : public LibraryTest
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static PlayCtrlBar* bar();
    void startLesson();

    CourseData* m_course = nullptr;
    tree::ItemData* m_lesson = nullptr;
    static inline std::unique_ptr<LoopbackPlatform> s_platform;
};
