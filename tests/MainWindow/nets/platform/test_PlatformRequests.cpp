// The requests against the real network module and the loopback test platform.
#include "CourseData.h"
#include "GData.h"
#include "GetSignedUrl.h"
#include "ItemData.h"
#include "LibraryPath.h"
#include "LibraryTest.h"
#include "LoopbackPlatform.h"
#include "NetMgr.h"
#include "StudentData.h"
#include "StudentLogin.h"
#include "TestCatalogue.h"
#include "UserData.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using zr::platform::testing::TestCatalogue;

class PlatformRequests : public LibraryTest
{
protected:
    static void SetUpTestSuite()
    {
        s_catalogue = std::make_unique<TestCatalogue>();
        s_platform = std::make_unique<LoopbackPlatform>(ZR_PLATFORM_SERVER, QString::fromStdString(s_catalogue->path()));
        s_base = s_platform->address();
        ASSERT_FALSE(s_base.isEmpty());
        SetUpTestSuiteOn(*s_platform);
    }

    static void TearDownTestSuite()
    {
        s_platform.reset();
        s_catalogue.reset();
    }

    // Logs in and waits for the account's library; null when the login failed.
    StudentData* login(const char* name, const char* password)
    {
        QSignalSpy students(g_gdata->userData, &UserData::sg_student);
        auto* request = NetMgr::instance()->create<StudentLogin>();
        request->start(name, password);
        EXPECT_TRUE(request->wait_answer(20000));
        StudentData* student = g_gdata->userData->find_student(name);
        if (student) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !students.isEmpty(); }, 20000));
        }
        return student;
    }

    static inline std::unique_ptr<TestCatalogue> s_catalogue;
    static inline std::unique_ptr<LoopbackPlatform> s_platform;
    static inline QString s_base;
};

tree::ItemData* findUuid(const StudentData* student, const QString& uuid)
{
    for (tree::ItemData* item : student->items) {
        if (item->uuid == uuid)
            return item;
    }
    return nullptr;
}

} // namespace

TEST_F(PlatformRequests, RightPasswordBuildsTheAccountItsCoursesAndItsLibrary)
{
    const auto& alice = TestCatalogue::alice;
    StudentData* student = login(alice.userName, alice.password);
    ASSERT_NE(student, nullptr) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(student->id, alice.id);
    EXPECT_EQ(student->account_id, alice.accountId);
    EXPECT_EQ(student->user_pwd, alice.password);
    EXPECT_FALSE(student->token.isEmpty());
    ASSERT_EQ(student->courses.size(), 1);
    EXPECT_EQ(student->courses[0]->course_id, 501);
    EXPECT_EQ(student->courses[0]->token, student->token);

    const QString chapter = QString(alice.courseUuid) + "-ch1";
    tree::ItemData* category = findUuid(student, "cat-1");
    tree::ItemData* course = findUuid(student, alice.courseUuid);
    tree::ItemData* folder = findUuid(student, chapter);
    tree::ItemData* lesson = findUuid(student, "file-5011");
    tree::ItemData* cover = findUuid(student, "file-5009");
    ASSERT_TRUE(category && course && folder && lesson && cover);
    EXPECT_EQ(category->level, 0);
    EXPECT_EQ(course->category, 8);
    EXPECT_EQ(course->id, 501);
    EXPECT_EQ(course->level, 1);
    EXPECT_EQ(folder->parent_uuid, alice.courseUuid);
    EXPECT_EQ(lesson->category, 11);
    EXPECT_EQ(lesson->level, folder->level + 1);
    EXPECT_EQ(lesson->parent_uuid, chapter);
    EXPECT_EQ(lesson->name, "第一课");
    EXPECT_EQ(lesson->upload_key, alice.lessonMedia);
    EXPECT_TRUE(lesson->download_url.startsWith(s_base + "media/"));
    EXPECT_EQ(cover->file_type, 3);

    CourseData* gathered = student->course_data(501);
    ASSERT_NE(gathered, nullptr);
    EXPECT_EQ(gathered->cover, cover);
    EXPECT_TRUE(gathered->files.contains(lesson));
    EXPECT_EQ(lesson->path, downloadDir() + "/" + QString::number(alice.accountId) + "/" + alice.lessonMedia);
}

TEST_F(PlatformRequests, WrongPasswordShowsThePlatformsText)
{
    EXPECT_EQ(login(TestCatalogue::bob.userName, "not-the-password"), nullptr);
    EXPECT_EQ(boxTexts(), QStringList{"用户名或密码错误，请重新输入。"});
}

TEST_F(PlatformRequests, SignedPlayUrlIsAwaitedAndSignsTheLesson)
{
    const auto& bob = TestCatalogue::bob;
    StudentData* student = login(bob.userName, bob.password);
    ASSERT_NE(student, nullptr) << boxTexts().join('|').toStdString();
    CourseData* course = student->course_data(502);
    ASSERT_NE(course, nullptr);
    tree::ItemData* lesson = course->find_item_by_url(s_base + "media/" + bob.lessonMedia);
    ASSERT_NE(lesson, nullptr);

    auto* request = NetMgr::instance()->create<GetSignedUrl>();
    request->start(lesson->download_url, course->student_id, course->account_id, course->token, false);
    ASSERT_TRUE(request->wait_answer(20000));
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(lesson->download_url) + "\\?expires=\\d+&sig=[0-9a-f]+$")
                    .match(request->signed_url)
                    .hasMatch())
        << request->signed_url.toStdString();
}
