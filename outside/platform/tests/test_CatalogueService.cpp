/*
 * Tests the service's answers without a network: requests go to handle() as JSON text, and the
 * replies are parsed back and compared. Many tests share a fixture that joins a fresh
 * TestCatalogue, a clock they can move and a service using both. The usual path is a login, then
 * its token with a library, course or signing request. Refusals are told apart by errcode: 1
 * malformed request or unknown operation, 2 wrong login, 3 invalid token, 4 ids or addresses
 * outside the account, 5 nothing found. The last tests cover broken documents, media names and
 * URLs.
 */
#include "CatalogueService.h"
#include "JsonUtil.h"
#include "TestCatalogue.h"
#include "Url.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <vector>

namespace zr::platform {
namespace {

using testing::TestAccount;
using testing::TestCatalogue;

constexpr const char* kBase = "http://platform.test/";

// The member order matters: service is built last, from catalogue, and its clock reads now, so
// both must exist before it. Each test gets its own instance, so a clock moved in one does not
// reach the next.
class CatalogueServiceTest : public ::testing::Test {
protected:
    CatalogueServiceTest()
        : service(catalogue.load(), kBase, [this] { return now.load(); })
    {
    }

    Json::Value call(const std::string& operation, const Json::Value& request, const std::string& token = {})
    {
        Json::Value reply;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A
        // reply that is no JSON object counts as a failure, and the test goes on with whatever
        // reply holds.
        EXPECT_TRUE(json::parseObject(service.handle(operation, json::write(request), token), reply));
        return reply;
    }

    static Json::Value loginRequest(const std::string& userName, const std::string& password)
    {
        Json::Value request;
        request["username"] = userName;
        request["password"] = password;
        request["platform"] = 1;
        return request;
    }

    std::string tokenOf(const TestAccount& account)
    {
        return json::text(call("StudentLogin", loginRequest(account.userName, account.password)), "token");
    }

    Json::Value signRequest(const TestAccount& account, const std::string& url)
    {
        Json::Value request;
        request["url"] = url;
        request["student_id"] = account.id;
        request["account_id"] = account.accountId;
        return request;
    }

    static std::string lessonUrl(const TestAccount& account) { return std::string(kBase) + "media/" + account.lessonMedia; }

    TestCatalogue catalogue;
    // In seconds and fixed, so a test steps over an expiry by adding to it instead of waiting.
    std::atomic<std::int64_t> now{1'800'000'000};
    CatalogueService service;
};

TEST_F(CatalogueServiceTest, LoginGivesTheAccountItsTokenAndItsCourses)
{
    const Json::Value reply = call("StudentLogin", loginRequest("alice", "alice-secret-1"));
    EXPECT_EQ(reply["errcode"].asInt(), 0);
    EXPECT_FALSE(reply.isMember("errmsg"));
    EXPECT_EQ(reply["acc_info"]["id"].asInt(), 1);
    EXPECT_EQ(reply["acc_info"]["account_id"].asInt(), 101);
    // The catalogue document holds just a salted hash, so this can only be the password as it came
    // in the request.
    EXPECT_EQ(reply["acc_info"]["user_pwd"].asString(), "alice-secret-1");
    EXPECT_FALSE(reply["token"].asString().empty());
    ASSERT_EQ(reply["student_courses"].size(), 1u);
    EXPECT_EQ(reply["student_courses"][0]["course_id"].asInt(), 501);
}

TEST_F(CatalogueServiceTest, WrongCredentialsGiveTheSameErrorText)
{
    // A wrong password, an empty one, another account's, a valid one under an unknown name, and
    // nothing at all: the reply must not tell which part was wrong.
    const std::pair<const char*, const char*> cases[] = {
        {"alice", "wrong"}, {"alice", ""}, {"alice", "bob-secret-2"}, {"nobody", "alice-secret-1"}, {"", ""}};
    for (const auto& [userName, password] : cases) {
        const Json::Value reply = call("StudentLogin", loginRequest(userName, password));
        EXPECT_EQ(reply["errcode"].asInt(), 2) << userName << "/" << password;
        EXPECT_EQ(reply["errmsg"].asString(), "用户名或密码错误，请重新输入。");
        EXPECT_FALSE(reply.isMember("token"));
    }
}

// A refusal that came sooner for unknown names would tell which names exist.
TEST(CatalogueServiceLogin, UnknownNamesCostAsMuchHashingAsWrongPasswords)
{
    TestCatalogue catalogue;
    std::vector<unsigned> derivations;
    // Wraps the real derivation and records its iteration count, so comparing two lists compares
    // both the number of derivations and their cost.
    const CatalogueService service(
        catalogue.load(), kBase, systemClock,
        [&derivations](const std::string& password, const std::string& salt, unsigned iterations) {
            derivations.push_back(iterations);
            return crypto::pbkdf2Sha256(password, salt, iterations);
        });
    const auto derivationsOfLogin = [&](const char* userName, const char* password) {
        derivations.clear();
        Json::Value request;
        request["username"] = userName;
        request["password"] = password;
        service.handle("StudentLogin", json::write(request), {});
        return derivations;
    };
    const std::vector<unsigned> wrongPassword = derivationsOfLogin("alice", "wrong");
    // Rules out that the comparisons below pass on empty lists.
    ASSERT_EQ(wrongPassword.size(), 1u);
    EXPECT_EQ(derivationsOfLogin("alice", "alice-secret-1"), wrongPassword);
    for (const char* unknown : {"nobody", "", "Alice"})
        EXPECT_EQ(derivationsOfLogin(unknown, "wrong"), wrongPassword) << unknown;
}

TEST_F(CatalogueServiceTest, MalformedRequestsAreAnsweredWithAnError)
{
    // Brackets nested 100,000 deep: a parser that recurses without a limit would run out of stack
    // here. The reply must still be an ordinary error.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const std::string cases[] = {"not json", "[1, 2]", "\"text\"", "{\"username\": ", deep};
    for (const std::string& request : cases) {
        Json::Value reply;
        ASSERT_TRUE(json::parseObject(service.handle("StudentLogin", request, {}), reply));
        EXPECT_EQ(reply["errcode"].asInt(), 1) << request.substr(0, 20);
        EXPECT_FALSE(reply["errmsg"].asString().empty());
    }
    Json::Value reply;
    ASSERT_TRUE(json::parseObject(service.handle("NoSuchOperation", "{}", {}), reply));
    EXPECT_EQ(reply["errcode"].asInt(), 1);
}

TEST_F(CatalogueServiceTest, FieldsOfTheWrongTypeDoNotThrow)
{
    Json::Value request;
    // jsoncpp throws when an array is read as a string, so the type has to be checked first; the
    // answer is then that of a wrong login.
    request["username"] = Json::Value(Json::arrayValue);
    request["password"] = 5;
    EXPECT_EQ(call("StudentLogin", request)["errcode"].asInt(), 2);
    Json::Value list;
    // With a valid token, ids of the wrong type do not lead to a refusal, while well-typed ids of
    // another account give 4 in a later test.
    list["id"] = "1";
    list["account_id"] = Json::Value(Json::objectValue);
    EXPECT_EQ(call("GetStudentList", list, tokenOf(TestCatalogue::alice))["errcode"].asInt(), 0);
}

TEST_F(CatalogueServiceTest, LibraryIsTheTokenOwnersWithResolvedUrls)
{
    Json::Value request;
    request["account_id"] = 101;
    request["id"] = 1;
    const Json::Value reply = call("GetStudentList", request, tokenOf(TestCatalogue::alice));
    ASSERT_EQ(reply["errcode"].asInt(), 0);
    const Json::Value& course = reply["files_tree"]["children"][0]["children"][0];
    EXPECT_EQ(course["myself"]["uuid"].asString(), "course-1");
    EXPECT_EQ(course["files"][0]["download_url"].asString(), std::string(kBase) + "pictures/" + TestCatalogue::kCover);
    const Json::Value& lesson = course["children"][0]["files"][0];
    EXPECT_EQ(lesson["download_url"].asString(), lessonUrl(TestCatalogue::alice));
    // media names a file in the catalogue's folder; the reply carries the resolved address in its
    // place.
    EXPECT_FALSE(lesson.isMember("media"));
}

TEST_F(CatalogueServiceTest, TokensThatAreNotValidAreRefused)
{
    const std::string token = tokenOf(TestCatalogue::alice);
    std::string tampered = token;
    // Whatever the last character is, it changes, so this case cannot equal the valid token by
    // chance.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    std::string otherAccount = token;
    otherAccount[0] = '2';
    const std::string cases[] = {"", "garbage", "1.2.3", tampered, otherAccount, token + "0", "." + token};
    for (const std::string& bad : cases) {
        const Json::Value reply = call("GetStudentList", Json::Value(Json::objectValue), bad);
        EXPECT_EQ(reply["errcode"].asInt(), 3) << bad;
        EXPECT_EQ(reply["errmsg"].asString(), "登录已失效，请重新登录。");
    }
    // One second past the 3600 of the test catalogue; the token itself is unchanged.
    now += 3601;
    EXPECT_EQ(call("GetStudentList", Json::Value(Json::objectValue), token)["errcode"].asInt(), 3);
}

TEST_F(CatalogueServiceTest, OneAccountsTokenNeverReadsAnothersData)
{
    const std::string aliceToken = tokenOf(TestCatalogue::alice);
    Json::Value bobsIds;
    bobsIds["account_id"] = 102;
    bobsIds["id"] = 2;
    EXPECT_EQ(call("GetStudentList", bobsIds, aliceToken)["errcode"].asInt(), 4);

    Json::Value bobsCourse;
    bobsCourse["course_uuid"] = TestCatalogue::bob.courseUuid;
    // Another account's course gives the same 5 as a uuid that is no course, so the answer does
    // not tell that it exists.
    EXPECT_EQ(call("GetCourseList", bobsCourse, aliceToken)["errcode"].asInt(), 5);

    // First alice's own ids with bob's file, then bob's ids with his file: neither the ids nor the
    // address in the request can stand in for the token.
    EXPECT_EQ(call("GetSignedUrl", signRequest(TestCatalogue::alice, lessonUrl(TestCatalogue::bob)), aliceToken)
                  ["errcode"].asInt(), 4);
    EXPECT_EQ(call("GetSignedDownloadUrl", signRequest(TestCatalogue::bob, lessonUrl(TestCatalogue::bob)), aliceToken)
                  ["errcode"].asInt(), 4);
}

TEST_F(CatalogueServiceTest, CourseListGivesTheCourseNode)
{
    Json::Value request;
    request["account_id"] = 101;
    request["course_uuid"] = TestCatalogue::alice.courseUuid;
    const Json::Value reply = call("GetCourseList", request, tokenOf(TestCatalogue::alice));
    ASSERT_EQ(reply["errcode"].asInt(), 0);
    EXPECT_EQ(reply["files_tree"]["myself"]["uuid"].asString(), TestCatalogue::alice.courseUuid);
    EXPECT_EQ(reply["files_tree"]["children"][0]["files"][0]["download_url"].asString(),
              lessonUrl(TestCatalogue::alice));
    // cat-1 is in the tree, but as a category; the operation does not give out such nodes.
    request["course_uuid"] = "cat-1";
    EXPECT_EQ(call("GetCourseList", request, tokenOf(TestCatalogue::alice))["errcode"].asInt(), 5);
}

TEST_F(CatalogueServiceTest, SignedUrlsAreAcceptedUntilTheyExpire)
{
    const Json::Value reply =
        call("GetSignedUrl", signRequest(TestCatalogue::alice, lessonUrl(TestCatalogue::alice)), tokenOf(TestCatalogue::alice));
    ASSERT_EQ(reply["errcode"].asInt(), 0);
    const std::string signedUrl = reply["signed_url"].asString();
    // Checked before the cuts below, which rely on the form URL?expires=N&sig=S.
    const std::string prefix = lessonUrl(TestCatalogue::alice) + "?expires=";
    ASSERT_EQ(signedUrl.compare(0, prefix.size(), prefix), 0) << signedUrl;
    const std::string expires = signedUrl.substr(prefix.size(), signedUrl.find('&') - prefix.size());
    const std::string sig = signedUrl.substr(signedUrl.find("&sig=") + 5);
    const std::string media = TestCatalogue::alice.lessonMedia;

    EXPECT_TRUE(service.acceptsMedia(media, expires, sig));
    // The signature covers the name and the expiry together, so changing either one makes it
    // wrong.
    EXPECT_FALSE(service.acceptsMedia(TestCatalogue::bob.lessonMedia, expires, sig));
    EXPECT_FALSE(service.acceptsMedia(media, std::to_string(std::stoll(expires) + 1), sig));
    // Shifted by one with a 0 added, so the length stays right while the content does not.
    EXPECT_FALSE(service.acceptsMedia(media, expires, sig.substr(1) + "0"));
    EXPECT_FALSE(service.acceptsMedia(media, expires, ""));
    EXPECT_FALSE(service.acceptsMedia(media, "", sig));
    // The last second counts: signed at 1,800,000,000 for 600 seconds, the address still works at
    // 1,800,000,600 and is refused at 1,800,000,601.
    now += 600;
    EXPECT_TRUE(service.acceptsMedia(media, expires, sig));
    now += 1;
    EXPECT_FALSE(service.acceptsMedia(media, expires, sig));
}

TEST_F(CatalogueServiceTest, PicturesAreNotSigned)
{
    const std::string cover = std::string(kBase) + "pictures/" + TestCatalogue::kCover;
    EXPECT_EQ(call("GetSignedUrl", signRequest(TestCatalogue::alice, cover), tokenOf(TestCatalogue::alice))
                  ["errcode"].asInt(), 4);
}

TEST(CatalogueServiceFileBase, LocalLessonsNeedNoSignature)
{
    TestCatalogue catalogue;
    const std::string base = "file://" + catalogue.folder() + "/";
    const CatalogueService service(catalogue.load(), base);
    Json::Value login;
    login["username"] = "bob";
    login["password"] = "bob-secret-2";
    Json::Value reply;
    ASSERT_TRUE(json::parseObject(service.handle("StudentLogin", json::write(login), {}), reply));
    Json::Value request;
    request["url"] = base + "media/" + TestCatalogue::bob.lessonMedia;
    // The token is read from reply before parseObject replaces it, as arguments are evaluated
    // ahead of the call.
    ASSERT_TRUE(json::parseObject(service.handle("GetSignedUrl", json::write(request), reply["token"].asString()), reply));
    EXPECT_EQ(reply["signed_url"].asString(), request["url"].asString());
}

TEST_F(CatalogueServiceTest, VersionAndCategoryTreeNeedNoToken)
{
    Json::Value request;
    request["app_name"] = TestCatalogue::kApp;
    request["app_version"] = "1.0.0";
    const Json::Value version = call("CheckVersion", request);
    EXPECT_EQ(version["version_info"]["value1"].asString(), "2.0.0");
    EXPECT_EQ(version["version_info"]["value2"].asString(), "1.0.0");
    EXPECT_EQ(version["version_info"]["remark"].asString(), "修复了若干问题");
    request["app_name"] = "OtherPlayer";
    EXPECT_EQ(call("CheckVersion", request)["errcode"].asInt(), 5);

    Json::Value tree;
    // An empty body is not JSON, yet this operation takes no input and must answer.
    ASSERT_TRUE(json::parseObject(service.handle("GetCourse", "", ""), tree));
    ASSERT_TRUE(tree["course_tree"].isArray());
    EXPECT_EQ(tree["course_tree"][0]["children"].size(), 2u);
}

TEST(CatalogueLoad, BrokenDocumentsGiveATextNamingTheFile)
{
    TestCatalogue valid;
    const std::string path = valid.folder() + "/broken.json";
    // One byte of signing key is refused; the 16 bytes of the last case pass that check, so the
    // error comes from the accounts, which the text counts from 1.
    const std::pair<const char*, const char*> cases[] = {
        {"", "无法读取"},
        {"[]", "不是有效的 JSON"},
        {R"({"signing_key":"00","token_lifetime_seconds":1,"url_lifetime_seconds":1,"accounts":[]})", "signing_key"},
        {R"({"signing_key":"00112233445566778899aabbccddeeff","token_lifetime_seconds":1,"url_lifetime_seconds":1,"accounts":[{"user_name":"x"}]})",
         "第 1 个账号"},
    };
    for (const auto& [content, expected] : cases) {
        // Empty content means that no file is written, so this case must come first: later ones
        // leave broken.json behind.
        if (*content)
            std::ofstream(path) << content;
        std::string error;
        EXPECT_EQ(Catalogue::load(path, error), nullptr);
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST(MediaNames, StayInsideTheirFolder)
{
    // Refused are empty and absolute names, empty or dot-only parts, and characters such as a
    // backslash, a space or a non-ASCII letter. A '%' is refused as well, so an encoded dot does
    // not get through.
    const std::pair<const char*, bool> cases[] = {
        {"c1/lesson.mp4", true}, {"a.b-c_d", true}, {"", false}, {"/etc/passwd", false}, {"../x", false},
        {"a/../b", false}, {"a/./b", false}, {"a//b", false}, {"a/", false}, {"a\\b", false}, {"a b", false},
        {"a%2e", false}, {"课程.mp4", false}};
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(isSafeMediaName(name), safe) << name;
}

TEST(Urls, WebAddressesAndFileUrls)
{
    const std::pair<const char*, bool> addresses[] = {{"http://a", true}, {"HTTPS://a", true}, {"Http://", true},
                                                      {"https:/a", false}, {"file:///a", false}, {"", false},
                                                      {"platform/demo.json", false}, {" http://a", false}};
    for (const auto& [address, web] : addresses)
        EXPECT_EQ(isWebAddress(address), web) << address;
    // 课 is three bytes in UTF-8, each escaped on its own; slashes stay, since they separate
    // folders.
    EXPECT_EQ(fileUrl("/opt/my player/课.json"), "file:///opt/my%20player/%E8%AF%BE.json");
    EXPECT_EQ(fileUrl("/a/b-c_d.e~f"), "file:///a/b-c_d.e~f");
}

} // namespace
} // namespace zr::platform
