// The download-list parser over the replies a platform may give.
#include "DownData.h"
#include "LibraryTest.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Gives each test an existing download root and the message boxes recorded by LibraryTest.
class DownloadList : public LibraryTest
{
protected:
    static void SetUpTestSuite() { LibraryTest::SetUpTestSuite(); }

    void SetUp() override
    {
        LibraryTest::SetUp();
        QDir().mkpath(root());
    }

    // One level below the environment's root, so a name that climbs out with ".." lands in a
    // folder the tests can look into.
    QString root() const { return TestEnvironment::root() + "/list-root"; }
};

// "code:name" of every file, course by course in key order.
QStringList files(const DownData& list)
{
    // Flattens the parsed courses into one list that can be compared whole. A dropped file, a
    // replaced course or a wrong order all show up as a difference.
    QStringList found;
    for (auto course = list.courses().begin(); course != list.courses().end(); ++course) {
        for (const DownData::File& file : course->files)
            found << course.key() + ":" + file.name;
    }
    return found;
}

} // namespace

TEST_F(DownloadList, RepliesOfEveryShape)
{
    // An empty error stands for success: parse() returns true and shows no box. Otherwise the text
    // must match the single box exactly. In the mixed case the first file's code A names the
    // course, so b1 with code B is left out while a2 stays.
    const struct {
        const char* what;
        const char* reply;
        QString error;
        QStringList files;
    } cases[] = {
        {"not JSON", "<html>", "Wrong Report!", {}},
        {"a root that is not an object", "[1]", "Wrong Report!", {}},
        {"no errcode", R"({"data": []})", "Wrong Report! errcode field", {}},
        {"an errcode that is text", R"({"errcode": "0", "data": []})", "Wrong Report! errcode field", {}},
        {"-1 with its text", R"({"errcode": -1, "msg": "服务繁忙"})", "服务繁忙", {}},
        {"-1 without a text", R"({"errcode": -1})", "Wrong Report!", {}},
        {"-1 with an empty text", R"({"errcode": -1, "msg": ""})", "Wrong Report!", {}},
        {"no data", R"({"errcode": 0})", "Wrong Report! data field", {}},
        {"data not an array", R"({"errcode": 0, "data": {}})", "filed 'data' is not array", {}},
        {"mixed codes keep the first",
         R"({"errcode": 0, "data": [[{"code": "A", "name": "a1", "course_name": "c"},
                                     {"code": "B", "name": "b1", "course_name": "c"},
                                     {"code": "A", "name": "a2", "course_name": "c"}]]})",
         {}, {"A:a1", "A:a2"}},
        {"files without a code are dropped", R"({"errcode": 0, "data": [[{"name": "x"}], [{"code": "B", "name": "y"}]]})",
         {}, {"B:y"}},
        {"a later course of the same code replaces it",
         R"({"errcode": 0, "data": [[{"code": "A", "name": "old"}], [{"code": "A", "name": "new"}]]})", {}, {"A:new"}},
        {"elements that are not arrays or objects are passed over",
         R"({"errcode": 0, "data": [7, "x", [5, null, {"code": "A", "name": "kept"}]]})", {}, {"A:kept"}},
        {"names that leave the root are dropped",
         R"({"errcode": 0, "data": [[{"code": "A", "name": "../../escape", "course_name": "c"},
                                     {"code": "A", "name": "ok", "course_name": ".."},
                                     {"code": "A", "name": "../list-root/back", "course_name": "../sibling"},
                                     {"code": "A", "name": "fine", "course_name": "c"}]]})",
         {}, {"A:fine"}},
    };
    for (const auto& c : cases) {
        // Boxes add up over the cases, so the last case's message must go before the next
        // comparison.
        m_boxes.clear();
        // A new list for each case, so that no course from an earlier reply can appear in the
        // result.
        DownData list;
        EXPECT_EQ(list.parse(QString::fromUtf8(c.reply), root()), c.error.isEmpty()) << c.what;
        EXPECT_EQ(files(list), c.files) << c.what;
        EXPECT_EQ(boxTexts(), c.error.isEmpty() ? QStringList() : QStringList{c.error}) << c.what;
    }
    // The targets that the escaping names would reach: root/c/../../escape and root/../ok both end
    // one level above the root. The third is a course folder, "../sibling", whose file name leads
    // back inside the root; a check of the final path alone would let that folder be made.
    EXPECT_FALSE(QFileInfo::exists(root() + "/../escape"));
    EXPECT_FALSE(QFileInfo::exists(TestEnvironment::root() + "/ok"));
    EXPECT_FALSE(QFileInfo::exists(TestEnvironment::root() + "/sibling"));
}

// Three files of one code: a full record, one with nothing but a size, and one whose name and size
// have the wrong JSON type. Missing and mistyped fields must take the same defaults, without
// failing the whole reply.
TEST_F(DownloadList, FileRecordsTakeDefaultsSizesAndTimestampsBeyond32Bits)
{
    DownData list;
    ASSERT_TRUE(list.parse(QString::fromUtf8(R"({"errcode": 0, "data": [[
        {"code": "K", "name": "big.mp4", "course_name": "课程", "url": "http://h/big", "m_id": "m1",
         "size": 5368709120, "timestamp": 1893456000123},
        {"code": "K", "size": 1023},
        {"code": "K", "name": 12, "size": "many"}]]})"), root()));
    // value() gives an empty course for an unknown key, so the size check below also catches a
    // missing course before found[0] is read.
    const QList<DownData::File> found = list.courses().value("K").files;
    ASSERT_EQ(found.size(), 3);
    // Bytes become whole KiB: 5368709120 / 1024 = 5242880. The byte count is above 2^32, so a
    // 32-bit step on the way would give another number.
    EXPECT_EQ(found[0].size_kib, 5LL * 1024 * 1024);
    EXPECT_EQ(found[0].timestamp, 1893456000123LL);
    EXPECT_EQ(found[0].url, "http://h/big");
    EXPECT_EQ(found[0].m_id, "m1");
    EXPECT_EQ(found[0].path, root() + "/课程/big.mp4");
    // Parsing itself makes the course folder; nothing has been downloaded yet.
    EXPECT_TRUE(QFileInfo(root() + "/课程").isDir());
    // 1023 bytes are less than one KiB and round down to 0.
    EXPECT_EQ(found[1].size_kib, 0);
    EXPECT_EQ(found[1].name, "unkown_file");
    EXPECT_EQ(found[1].course_name, "unkown_course");
    EXPECT_EQ(found[1].m_id, "unkonw_busiid");
    EXPECT_EQ(found[1].path, root() + "/unkown_course/unkown_file");
    EXPECT_EQ(found[2].name, "unkown_file");
    // A size given as text counts as 0, not as an error.
    EXPECT_EQ(found[2].size_kib, 0);
}
