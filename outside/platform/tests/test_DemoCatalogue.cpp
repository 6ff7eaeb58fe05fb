// The demo catalogue as built into the program folder: its accounts log in with the documented
// passwords, every file it lists is there, with the listed size, MD5 and length and a name that
// the program accepts, and its courses show what the player can do with a course, in their
// own order.
#include "CatalogueService.h"
#include "Crypto.h"
#include "JsonUtil.h"

#include <gtest/gtest.h>
#include <mbedtls/md.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <vector>

namespace zr::platform {
namespace {

struct DemoAccount {
    const char* userName;
    const char* password;
};
constexpr DemoAccount kAccounts[] = {{"demo01", "MqDemo#01"}, {"demo02", "MqDemo#02"}};

std::string md5OfFile(const std::string& path)
{
    unsigned char digest[16] = {};
    mbedtls_md_file(mbedtls_md_info_from_type(MBEDTLS_MD_MD5), path.c_str(), digest);
    return crypto::hex(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The result is size bytes long in any case: a shorter or unreadable file leaves zero bytes at its
// end, which the checks below then take as a mismatch.
std::string head(const std::string& path, std::size_t size)
{
    std::string bytes(size, '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

// Visits a node's own files before those of its children. Reading a missing member of a const
// Json::Value gives null, over which the loops run zero times, so leaves need no special case.
void forEachFile(const Json::Value& node, const std::function<void(const Json::Value&)>& visit)
{
    for (const Json::Value& file : node["files"])
        visit(file);
    for (const Json::Value& child : node["children"])
        forEachFile(child, visit);
}

// The length of a media file in whole seconds, as its container tells; -1 when unreadable.
long containerSeconds(const std::string& path)
{
    AVFormatContext* format = nullptr;
    // A failed open frees the context itself, so there is nothing to close here.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return -1;
    // An unknown duration is a negative constant in libavformat, so the test for more than 0
    // catches it.
    const bool read = avformat_find_stream_info(format, nullptr) >= 0 && format->duration > 0;
    // duration counts in units of 1 / AV_TIME_BASE, millionths of a second: 90,400,000 becomes 90
    // and 90,500,000 becomes 91.
    const long seconds = read ? std::lround(static_cast<double>(format->duration) / AV_TIME_BASE) : -1;
    avformat_close_input(&format);
    return seconds;
}

// Searches depth first for the course with this id; nodes of another category are passed over even
// when their id is equal. The pointer leads into the tree passed in, so the library it came from
// must outlive it.
const Json::Value* courseNode(const Json::Value& node, const Json::Value& courseId)
{
    if (node["myself"]["category"].asInt() == 8 && node["myself"]["id"] == courseId)
        return &node;
    for (const Json::Value& child : node["children"])
        if (const Json::Value* found = courseNode(child, courseId))
            return found;
    return nullptr;
}

// Values of file_type in the file entries; a file with none of these is checked as a lesson.
constexpr int kCover = 3;
constexpr int kAdvertisement = 4;
constexpr int kAttachment = 5;

bool isPicture(const Json::Value& file)
{
    const int type = file["file_type"].asInt();
    return type == kCover || type == kAdvertisement;
}

// A folder has its number inside "myself", a file directly in its entry; a missing number reads as
// 0.
int orderOf(const Json::Value& entry)
{
    return (entry.isMember("myself") ? entry["myself"] : entry)["order_num"].asInt();
}

// Folders or files from the greatest order_num down, as the lesson tree sorts them; siblings
// that share a number have no order, so they fail the test.
std::vector<const Json::Value*> sortedAsTheTreeSortsThem(const Json::Value& entries)
{
    // The map sorts by key, and std::greater puts the highest number first: 10, 30, 20 come out as
    // 30, 20, 10. emplace refuses a key already there, which reveals siblings with equal numbers;
    // the second is then left out of the result, and the test goes on as failed.
    std::map<int, const Json::Value*, std::greater<int>> sorted;
    for (const Json::Value& entry : entries)
        if (!sorted.emplace(orderOf(entry), &entry).second)
            ADD_FAILURE() << "two entries share order_num " << orderOf(entry) << ": " << entry.toStyledString();
    std::vector<const Json::Value*> result;
    for (const auto& [order, entry] : sorted)
        result.push_back(entry);
    return result;
}

// The names of a course's rows from top to bottom: each folder shows its sub-folders, then its
// files; pictures are not rows.
void appendRows(const Json::Value& node, std::vector<std::string>& rows)
{
    // The recursion adds a folder's whole content before the next sibling, so the rows come out as
    // an expanded tree reads.
    for (const Json::Value* folder : sortedAsTheTreeSortsThem(node["children"])) {
        rows.push_back((*folder)["myself"]["name"].asString());
        appendRows(*folder, rows);
    }
    for (const Json::Value* file : sortedAsTheTreeSortsThem(node["files"]))
        if (!isPicture(*file))
            rows.push_back((*file)["name"].asString());
}

class DemoCatalogueTest : public ::testing::Test {
protected:
    // Done here and not in a constructor, since ASSERT returns from the function and needs one
    // without a result. It also ends the setup before a null catalogue would be used in the next
    // line.
    void SetUp() override
    {
        std::string error;
        catalogue = Catalogue::load(ZR_DEMO_CATALOGUE, error);
        ASSERT_NE(catalogue, nullptr) << error;
        base = "file://" + catalogue->folder() + "/";
        service = std::make_unique<CatalogueService>(catalogue, base);
    }

    Json::Value call(const std::string& operation, const Json::Value& request, const std::string& token = {})
    {
        Json::Value reply;
        EXPECT_TRUE(json::parseObject(service->handle(operation, json::write(request), token), reply));
        return reply;
    }

    Json::Value login(const DemoAccount& account)
    {
        Json::Value request;
        request["username"] = account.userName;
        request["password"] = account.password;
        return call("StudentLogin", request);
    }

    std::shared_ptr<const Catalogue> catalogue;
    std::string base;
    std::unique_ptr<CatalogueService> service;
};

TEST_F(DemoCatalogueTest, AccountsLogInWithTheDocumentedPasswords)
{
    for (const DemoAccount& account : kAccounts) {
        const Json::Value reply = login(account);
        EXPECT_EQ(reply["errcode"].asInt(), 0) << account.userName;
        EXPECT_FALSE(reply["student_courses"].empty());
        EXPECT_EQ(login({account.userName, "MqDemo#00"})["errcode"].asInt(), 2);
    }
}

TEST_F(DemoCatalogueTest, EveryListedFileIsThereAsListed)
{
    const std::regex md5("[0-9a-f]{32}");
    // No part of the path may start with a dot, which rules out "..", and the name needs an
    // extension of 1 to 10 letters or digits: "c1/lesson1.mp4" matches, "../a.mp4" does not.
    const std::regex key("([A-Za-z0-9_-][A-Za-z0-9._-]*/)*[A-Za-z0-9_-][A-Za-z0-9._-]*\\.[A-Za-z0-9]{1,10}");
    for (const DemoAccount& account : kAccounts) {
        const Json::Value reply = login(account);
        // The request holds no ids; the token alone decides whose library comes back.
        const Json::Value library = call("GetStudentList", Json::Value(Json::objectValue), reply["token"].asString());
        int lessons = 0;
        forEachFile(library["files_tree"], [&](const Json::Value& file) {
            const std::string url = file["download_url"].asString();
            // rfind from position 0 can match just at the start, so this tests for a prefix. The
            // ASSERT leaves the lambda, not the test: the other files are still visited.
            ASSERT_EQ(url.rfind(base, 0), 0u) << url;
            const std::string path = url.substr(7);
            const int type = file["file_type"].asInt();
            // Throws when the file is missing, which GoogleTest reports as a failure of this test.
            EXPECT_EQ(std::filesystem::file_size(path), file["size"].asUInt64()) << path;
            EXPECT_EQ(md5OfFile(path), file["src_md5"].asString()) << path;
            EXPECT_TRUE(std::regex_match(file["src_md5"].asString(), md5));
            EXPECT_TRUE(std::regex_match(file["upload_key"].asString(), key)) << file["upload_key"].asString();
            EXPECT_EQ(file["account_id"].asInt(), reply["acc_info"]["account_id"].asInt());
            if (isPicture(file)) {
                EXPECT_EQ(head(path, 8), "\x89PNG\r\n\x1a\n") << path;
            } else if (type == kAttachment) {
                EXPECT_GT(file["size"].asUInt64(), 0u) << path;
                // Reads the listed length and looks for a zero byte, which plain text does not
                // contain; a file shorter than listed fails as well.
                EXPECT_EQ(head(path, file["size"].asUInt()).find('\0'), std::string::npos) << path;
            } else {
                // An MP4 file starts with the four-byte size of its first box, then the box type
                // "ftyp".
                EXPECT_EQ(head(path, 8).substr(4), "ftyp") << path;
                EXPECT_EQ(containerSeconds(path), file["duration"].asInt()) << path;
                ++lessons;
            }
        });
        EXPECT_GE(lessons, 3) << account.userName;
    }
}

TEST_F(DemoCatalogueTest, EveryCourseOfAnAccountIsInItsLibraryWithACover)
{
    for (const DemoAccount& account : kAccounts) {
        const Json::Value reply = login(account);
        const std::string token = reply["token"].asString();
        const Json::Value library = call("GetStudentList", Json::Value(Json::objectValue), token);
        for (const Json::Value& course : reply["student_courses"]) {
            EXPECT_EQ(course["student_id"].asInt(), reply["acc_info"]["id"].asInt());
            const Json::Value* node = courseNode(library["files_tree"], course["course_id"]);
            ASSERT_NE(node, nullptr) << account.userName << " " << course["course_id"].asInt();
            int covers = 0;
            // The comparison adds 1 when it is true. An advertisement picture has type 4 and does
            // not count as a cover.
            for (const Json::Value& file : (*node)["files"])
                covers += file["file_type"].asInt() == 3;
            EXPECT_EQ(covers, 1);
        }
    }
}

// The lesson tree shows a course in its own order: chapters, their lessons and the "next"
// lesson come from the first to the last.
TEST_F(DemoCatalogueTest, EveryCourseIsShownInItsReadingOrder)
{
    // Course name to the expected rows, folders and files in one flat list. How deep a row lies is
    // not compared, just the sequence. A course added to the demo catalogue for one of these
    // accounts needs an entry here.
    const std::map<std::string, std::vector<std::string>> readingOrder = {
        {"C++ 入门", {"第一章 基础", "1.1 你好，世界", "1.2 变量与类型", "第一章讲义", "第二章 函数", "课堂讲解",
                    "2.1 定义函数", "课后练习", "2.2 练习讲解"}},
        {"Qt 界面编程", {"第一章 窗口", "导学", "1.1 第一个窗口", "1.2 布局"}},
        {"英语口语三十天", {"第一周", "第一天 问候", "第二天 自我介绍", "第三天 情景对话", "第一周单词表"}},
        {"Linux 命令行", {"第一章 文件与目录", "1.1 浏览目录", "1.2 复制与移动", "1.3 查找文件", "常用命令速查"}},
    };
    for (const DemoAccount& account : kAccounts) {
        const Json::Value reply = login(account);
        const Json::Value library = call("GetStudentList", Json::Value(Json::objectValue), reply["token"].asString());
        for (const Json::Value& course : reply["student_courses"]) {
            const Json::Value* node = courseNode(library["files_tree"], course["course_id"]);
            ASSERT_NE(node, nullptr);
            const std::string name = (*node)["myself"]["name"].asString();
            SCOPED_TRACE(std::string(account.userName) + " " + name);
            ASSERT_EQ(readingOrder.count(name), 1u);
            std::vector<std::string> rows;
            appendRows(*node, rows);
            EXPECT_EQ(rows, readingOrder.at(name));
        }
    }
}

// Long enough to seek in and to leave and come back to.
TEST_F(DemoCatalogueTest, EveryAccountHasALessonOfAMinuteOrMore)
{
    for (const DemoAccount& account : kAccounts) {
        const Json::Value reply = login(account);
        const Json::Value library = call("GetStudentList", Json::Value(Json::objectValue), reply["token"].asString());
        // Taken from the catalogue's own figures; the test of the listed files compares those with
        // the containers.
        int longest = 0;
        forEachFile(library["files_tree"], [&longest](const Json::Value& file) {
            // Pictures are left out because an advertisement carries a duration as well, and
            // attachments are no lessons.
            if (!isPicture(file) && file["file_type"].asInt() != kAttachment)
                longest = std::max(longest, file["duration"].asInt());
        });
        EXPECT_GE(longest, 60) << account.userName;
    }
}

// Each account has a course watched online and one watched from downloaded files, each with an
// attachment, and a course for every caption mode a course can choose: none, drift and lanes.
TEST_F(DemoCatalogueTest, EveryAccountShowsBothPlayTypesAndEveryCaptionMode)
{
    for (const DemoAccount& account : kAccounts) {
        SCOPED_TRACE(account.userName);
        const Json::Value reply = login(account);
        const Json::Value library = call("GetStudentList", Json::Value(Json::objectValue), reply["token"].asString());
        // Sets, so several courses of the same kind count once. The comparisons at the end ask for
        // exactly these values, so a new mode or play type fails until it is added there.
        std::set<int> playTypes;
        std::set<int> playTypesWithAttachments;
        std::set<int> captionModes;
        for (const Json::Value& course : reply["student_courses"]) {
            const int playType = course["play_type"].asInt();
            playTypes.insert(playType);
            captionModes.insert(course["show_mark"].asInt());
            // Mode 0 shows no caption; the others need a text to show.
            if (course["show_mark"].asInt() != 0) {
                EXPECT_FALSE(course["mark_content"].asString().empty());
            }
            const Json::Value* node = courseNode(library["files_tree"], course["course_id"]);
            ASSERT_NE(node, nullptr);
            forEachFile(*node, [&](const Json::Value& file) {
                // One attachment anywhere in the course is enough to record its play type.
                if (file["file_type"].asInt() == kAttachment)
                    playTypesWithAttachments.insert(playType);
            });
        }
        EXPECT_EQ(playTypes, (std::set<int>{0, 1}));
        EXPECT_EQ(playTypesWithAttachments, (std::set<int>{0, 1}));
        EXPECT_EQ(captionModes, (std::set<int>{0, 1, 2}));
    }
}

// A course shows an advertisement picture before its lessons and a text strip under them.
TEST_F(DemoCatalogueTest, ACourseCarriesAnAdvertisementPictureAndATextStrip)
{
    const Json::Value reply = login(kAccounts[0]);
    const Json::Value library = call("GetStudentList", Json::Value(Json::objectValue), reply["token"].asString());
    int advertised = 0;
    for (const Json::Value& course : reply["student_courses"]) {
        const Json::Value* node = courseNode(library["files_tree"], course["course_id"]);
        ASSERT_NE(node, nullptr);
        // The strip is a JSON object kept as text inside remark2, so it is parsed a second time
        // below.
        const std::string strip = (*node)["myself"]["remark2"].asString();
        const Json::Value* picture = nullptr;
        for (const Json::Value& file : (*node)["files"])
            if (file["file_type"].asInt() == kAdvertisement)
                picture = &file;
        // A course with neither is passed over. One with a picture alone or a strip alone goes on
        // and fails in the checks below, as the two belong together.
        if (!picture && strip.empty())
            continue;
        ++advertised;
        ASSERT_NE(picture, nullptr);
        EXPECT_GT((*picture)["duration"].asInt(), 0);
        EXPECT_EQ((*picture)["download_url"].asString().rfind(base + "pictures/", 0), 0u);
        Json::Value members;
        ASSERT_TRUE(json::parseObject(strip, members)) << strip;
        EXPECT_TRUE(members["text"].isString() && !members["text"].asString().empty()) << strip;
        // A '#' and six lowercase hex digits; "#FFAA00" would fail.
        EXPECT_TRUE(std::regex_match(members["color"].asString(), std::regex("#[0-9a-f]{6}"))) << strip;
        EXPECT_TRUE(members["font"].isInt()) << strip;
    }
    // Counts the courses of the first account that carry the pair: none or two would fail.
    EXPECT_EQ(advertised, 1);
}

} // namespace
} // namespace zr::platform
