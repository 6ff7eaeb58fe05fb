/*
 * Builds the catalogue that the tests run against: a JSON document with two accounts, and next to
 * it the lesson and picture files it names. Small helpers make nodes and file entries, two more
 * join them into an account's record, and the constructor writes the result to a fresh temporary
 * folder. load() reads that document back through Catalogue, so its parsing is exercised too. The
 * lesson bytes follow from a formula, so a test can compute what it expects without reading the
 * disk.
 */
#include "TestCatalogue.h"

#include "Crypto.h"
#include "JsonUtil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zr::platform::testing {

// id and accountId differ for the same user, so a test can notice when the two are mixed up.
const TestAccount TestCatalogue::alice = {"alice", "alice-secret-1", 1, 101, "course-1", "c1/lesson1.mp4"};
const TestAccount TestCatalogue::bob = {"bob", "bob-secret-2", 2, 102, "course-2", "c2/lesson1.mp4"};

namespace {

// Goes into both the derivation and the stored record; a login can match only when the two agree.
constexpr unsigned kIterations = 1000;

void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written out when
    // the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

Json::Value node(const char* uuid, int category, int id, const char* name, const char* parentUuid, int accountId)
{
    Json::Value myself;
    myself["uuid"] = uuid;
    myself["category"] = category;
    myself["id"] = id;
    myself["name"] = name;
    myself["parent_uuid"] = parentUuid;
    myself["account_id"] = accountId;
    Json::Value result;
    result["myself"] = myself;
    return result;
}

// media and upload_key hold the same name; the uuid follows from the id, as in "file-5011".
Json::Value file(int id, const char* name, int fileType, const std::string& media, const char* courseUuid,
                 int accountId)
{
    Json::Value result;
    result["id"] = id;
    result["uuid"] = "file-" + std::to_string(id);
    result["course_uuid"] = courseUuid;
    result["name"] = name;
    result["file_type"] = fileType;
    result["media"] = media;
    result["upload_key"] = media;
    result["account_id"] = accountId;
    return result;
}

Json::Value courseNode(const TestAccount& account, int courseId)
{
    Json::Value course = node(account.courseUuid, 8, courseId, "课程", "cat-1", account.accountId);
    const std::string folderUuid = std::string(account.courseUuid) + "-ch1";
    Json::Value chapter = node(folderUuid.c_str(), 9, 0, "第一章", account.courseUuid, account.accountId);
    // Course 501 gets the lesson id 501 * 10 + 1 = 5011, which stays clear of the cover's 5009.
    chapter["files"].append(file(courseId * 10 + 1, "第一课", 1, account.lessonMedia, folderUuid.c_str(),
                                 account.accountId));
    course["children"].append(chapter);
    return course;
}

Json::Value accountRecord(const TestAccount& account, Json::Value course, int courseId)
{
    const std::string salt = std::string("salt-of-") + account.userName;
    Json::Value record;
    record["user_name"] = account.userName;
    // Stored as hex, while the hash below is derived from the plain salt bytes; a reader has to
    // decode it first.
    record["password"]["salt"] = crypto::hex(salt);
    record["password"]["iterations"] = kIterations;
    record["password"]["hash"] = crypto::hex(crypto::pbkdf2Sha256(account.password, salt, kIterations));
    record["acc_info"]["id"] = account.id;
    record["acc_info"]["account_id"] = account.accountId;
    record["acc_info"]["platform"] = 1;
    record["acc_info"]["user_name"] = account.userName;
    record["acc_info"]["user_num"] = "NO-" + std::to_string(account.id);
    Json::Value studentCourse;
    studentCourse["course_id"] = courseId;
    studentCourse["account_id"] = account.accountId;
    studentCourse["id"] = courseId + 1000;
    studentCourse["student_id"] = account.id;
    studentCourse["play_type"] = 0;
    record["student_courses"].append(studentCourse);
    Json::Value category = node("cat-1", 6, 0, "分类", "", account.accountId);
    category["children"].append(std::move(course));
    record["files_tree"]["children"].append(category);
    return record;
}

} // namespace

Json::Value catalogueSettings(const std::string& signingKey, const std::string& app, const std::string& version,
                              const std::string& notes)
{
    Json::Value document;
    document["signing_key"] = crypto::hex(signingKey);
    document["token_lifetime_seconds"] = 3600;
    document["url_lifetime_seconds"] = 600;
    document["release"]["app"] = app;
    document["release"]["version"] = version;
    document["release"]["oldest"] = "1.0.0";
    document["release"]["date"] = "2027-01-01";
    document["release"]["notes"] = notes;
    return document;
}

TestCatalogue::TestCatalogue()
{
    // mkdtemp replaces the X's in place, so it needs a writable buffer; afterwards pattern is the
    // folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zr-platform-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;

    Json::Value aliceCourse = courseNode(alice, 501);
    aliceCourse["files"].append(file(5009, "封面", 3, kCover, alice.courseUuid, alice.accountId));
    Json::Value document = catalogueSettings("test-signing-key-0123456789abcdef", kApp, "2.0.0", "修复了若干问题");
    document["accounts"].append(accountRecord(alice, aliceCourse, 501));
    document["accounts"].append(accountRecord(bob, courseNode(bob, 502), 502));
    // The public tree has the same courses without files, and 0 as account id.
    Json::Value publicTree = node("cat-1", 6, 0, "分类", "", 0);
    publicTree["children"].append(node(alice.courseUuid, 8, 501, "课程", "cat-1", 0));
    publicTree["children"].append(node(bob.courseUuid, 8, 502, "课程", "cat-1", 0));
    document["course_tree"].append(publicTree);

    writeFile(path(), json::write(document));
    writeFile(m_folder + "/media/" + alice.lessonMedia, lessonBytes(alice));
    writeFile(m_folder + "/media/" + bob.lessonMedia, lessonBytes(bob));
    writeFile(m_folder + "/pictures/" + kCover, "not really a png");
}

TestCatalogue::~TestCatalogue()
{
    std::error_code error;
    // The overload with an error code, so that a failed removal does not throw out of the
    // destructor.
    std::filesystem::remove_all(m_folder, error);
}

std::shared_ptr<const Catalogue> TestCatalogue::load() const
{
    std::string error;
    auto catalogue = Catalogue::load(path(), error);
    if (!catalogue)
        throw std::runtime_error(error);
    return catalogue;
}

std::string TestCatalogue::lessonBytes(const TestAccount& account)
{
    std::string bytes(account.id == alice.id ? 100'000 : 5'000, '\0');
    // Alice's lesson starts 1, 8, 15 and bob's 2, 9, 16. As 251 is prime the pattern repeats after
    // 251 bytes, so a range taken from a wrong offset shows unless it is off by a multiple of
    // that.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(account.id)) % 251);
    return bytes;
}

} // namespace zr::platform::testing
