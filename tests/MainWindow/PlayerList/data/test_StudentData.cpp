#include "CourseData.h"
#include "ItemData.h"
#include "LibraryTest.h"
#include "StudentData.h"

#include <algorithm>

namespace {

tree::ItemData* item(const QString& uuid, const QString& parent, int category, int level)
{
    auto* made = new tree::ItemData;
    made->uuid = uuid;
    made->parent_uuid = parent;
    made->category = category;
    made->level = level;
    made->account_id = 70;
    return made;
}

tree::ItemData* file(const QString& uuid, const QString& parent, int level, int fileType = 0,
                     const QString& key = {}, int duration = 0)
{
    tree::ItemData* made = item(uuid, parent, tree::ItemData::kFile, level);
    made->file_type = fileType;
    made->upload_key = key.isNull() ? uuid + ".zr" : key;
    made->duration = duration;
    made->download_url = "https://h/" + uuid;
    return made;
}

QStringList uuids(const QList<tree::ItemData*>& items)
{
    QStringList found;
    for (const tree::ItemData* it : items)
        found << it->uuid;
    return found;
}

// A library as the library request builds it: categories, a course node, its folders and files,
// and a second course whose node is missing.
class StudentLibrary : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_student.add_item(item("top", "", 6, 0));
        m_student.add_item(item("sub", "top", 7, 1));
        m_node = item("course", "sub", 8, 2);
        m_node->id = 42;
        m_student.add_item(m_node);
        m_student.add_item(file("intro", "course", 3));
        m_student.add_item(file("cover1", "course", 3, 3));
        m_student.add_item(file("cover2", "course", 3, 3));
        m_student.add_item(file("ad0", "course", 3, 4, {}, 0));
        m_student.add_item(file("ad5", "course", 3, 4, {}, 5));
        m_student.add_item(item("chapter", "course", 9, 3));
        m_student.add_item(file("lesson", "chapter", 4));
        m_student.add_item(file("evil", "chapter", 4, 0, "../../../outside.zr"));
        m_student.add_item(file("attachment", "chapter", 4, 5));
        m_student.add_item(item("other", "", 6, 0));
        for (int id : {42, 43}) {
            auto* course = new CourseData;
            course->course_id = id;
            course->play_type = 1;
            m_student.courses.append(course);
        }
    }

    StudentData m_student;
    tree::ItemData* m_node = nullptr;
};

} // namespace

TEST_F(StudentLibrary, CategoryItemsAreTheThreeCategoryLevelsInLibraryOrder)
{
    EXPECT_EQ(uuids(m_student.category_items()), QStringList({"top", "sub", "course", "other"}));
    EXPECT_EQ(uuids(m_student.course_files("chapter")), QStringList({"lesson", "evil", "attachment"}));
}

TEST_F(StudentLibrary, CourseDataGathersTheCourseOnceWithItsPicturesAndLessonPaths)
{
    CourseData* course = m_student.course_data(42);
    ASSERT_NE(course, nullptr);
    EXPECT_EQ(course, m_student.courses[0]);
    EXPECT_EQ(course->course_item, m_node);
    EXPECT_EQ(course->cover->uuid, "cover2");
    EXPECT_EQ(course->ad->uuid, "ad5");
    // Files under a folder come up twice in the walk and are listed once, sorted by level.
    EXPECT_EQ(uuids(course->files), QStringList({"intro", "chapter", "lesson", "evil", "attachment"}));

    const QString root = downloadDir();
    EXPECT_EQ(course->files[0]->path, root + "/70/intro.zr");
    EXPECT_EQ(course->files[1]->path, root + "/70/");
    EXPECT_EQ(course->files[2]->path, root + "/70/lesson.zr");
    EXPECT_EQ(course->files[3]->path, "");
    for (const tree::ItemData* listed : course->files)
        EXPECT_EQ(listed->play_type, 1) << listed->uuid.toStdString();

    m_student.add_item(file("late", "course", 3));
    EXPECT_EQ(m_student.course_data(42), course);
    EXPECT_EQ(course->files.size(), 5);
}

// Two lessons never share a file or its part file; the same lesson listed twice does.
TEST_F(StudentLibrary, EachLessonFileBelongsToOneLesson)
{
    const struct {
        const char* uuid;
        int id;
        const char* key;
        bool hasPath;
    } lessons[] = {
        {"first", 5, "same.zr", true},  {"second", 6, "same.zr", false}, {"upper", 7, "SAME.zr", false},
        {"listed again", 5, "same.zr", true}, {"no id", 0, "same.zr", false},
    };
    for (const auto& lesson : lessons) {
        tree::ItemData* made = file(lesson.uuid, "course", 3, 0, lesson.key);
        made->id = lesson.id;
        m_student.add_item(made);
    }
    CourseData* course = m_student.course_data(42);
    ASSERT_NE(course, nullptr);
    for (const auto& lesson : lessons) {
        const auto found = std::find_if(course->files.begin(), course->files.end(),
                                        [&](const tree::ItemData* listed) { return listed->uuid == lesson.uuid; });
        ASSERT_NE(found, course->files.end()) << lesson.uuid;
        EXPECT_EQ((*found)->path, lesson.hasPath ? downloadDir() + "/70/same.zr" : QString()) << lesson.uuid;
    }
}

TEST_F(StudentLibrary, CourseDataIsNullForAnUnknownCourseOrAMissingNode)
{
    EXPECT_EQ(m_student.course_data(99), nullptr);
    EXPECT_EQ(m_student.course_data(43), nullptr);
    EXPECT_EQ(m_student.courses[1]->course_item, nullptr);

    tree::ItemData* node = item("course43", "sub", 8, 2);
    node->id = 43;
    m_student.add_item(node);
    ASSERT_EQ(m_student.course_data(43), m_student.courses[1]);
    EXPECT_EQ(m_student.courses[1]->course_item, node);
    EXPECT_TRUE(m_student.courses[1]->files.isEmpty());
}

TEST_F(StudentLibrary, LessonsAreFoundByTheirUrlAndFoldersByTheirChildren)
{
    CourseData* course = m_student.course_data(42);
    ASSERT_NE(course, nullptr);
    tree::ItemData* lesson = course->files[2];
    EXPECT_EQ(course->find_item_by_url("https://h/lesson"), lesson);
    EXPECT_EQ(course->find_item_by_url(lesson->path), lesson);
    EXPECT_EQ(course->find_item_by_url("https://h/none"), nullptr);
    EXPECT_EQ(course->find_parent(lesson), course->files[1]);
    EXPECT_EQ(course->find_parent(course->files[0]), nullptr);

    // An empty URL names no lesson: folders and lessons without an address would match it, and a
    // URL would be signed for an empty address.
    ASSERT_EQ(course->files[1]->download_url, "");
    ASSERT_EQ(course->files[3]->path, "");
    EXPECT_EQ(course->find_item_by_url(""), nullptr);
    lesson->download_url.clear();
    EXPECT_EQ(course->find_item_by_url(""), nullptr);
}

// Parent links come from the platform: a folder listed under itself, or folders nested deeper
// than a thread's stack would allow a recursive walk, still give the course its items once.
TEST_F(StudentLibrary, ParentLinksThatLoopOrNestDeeplyEndTheWalk)
{
    m_student.add_item(item("loop", "course", 9, 3));
    m_student.add_item(item("loop", "loop", 9, 4));
    m_student.add_item(file("looped", "loop", 5));
    constexpr int kDepth = 100000;
    m_student.add_item(item("deep0", "course", 9, 3));
    for (int depth = 1; depth < kDepth; ++depth)
        m_student.add_item(item("deep" + QString::number(depth), "deep" + QString::number(depth - 1), 9, 3 + depth));
    m_student.add_item(file("bottom", "deep" + QString::number(kDepth - 1), 3 + kDepth));

    CourseData* course = m_student.course_data(42);
    ASSERT_NE(course, nullptr);
    const QStringList listed = uuids(course->files);
    EXPECT_EQ(listed.count("loop"), 2);
    EXPECT_EQ(listed.count("looped"), 1);
    EXPECT_EQ(listed.count("bottom"), 1);
    EXPECT_EQ(listed.size(), 5 + 3 + kDepth + 1);
}

TEST(StudentRecord, ANewRecordIsNotLoggedIn)
{
    const StudentData record;
    EXPECT_EQ(record.id, -1);
    EXPECT_EQ(record.account_id, -1);
    EXPECT_EQ(record.platform, 0);
    EXPECT_TRUE(record.user_name.isEmpty());
    EXPECT_EQ(record.tree_widget, nullptr);
    EXPECT_EQ(record.item_form, nullptr);
    EXPECT_TRUE(record.courses.isEmpty());
    EXPECT_TRUE(record.items.isEmpty());
}
