/*
 * Drives a real PlatformServer over HTTP on the loopback interface and checks its API answers,
 * media signatures, ranges, file boundaries and switchable faults. Each fixture test gets its own
 * temporary catalogue, hand-set clock and freshly started server. Most media checks run the same
 * path: log in for a token, trade the token for a signed URL, then fetch that URL's path with a
 * plain GET. The clock and the faults are changed while the server runs, so the order of steps
 * inside a test matters. The last test needs no server and checks only how fault texts are parsed.
 */
#include "CatalogueService.h"
#include "JsonUtil.h"
#include "PlatformServer.h"
#include "TestCatalogue.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <utility>

namespace zr::platform {
namespace {

using testing::TestAccount;
using testing::TestCatalogue;

// Members are built in declaration order and destroyed in reverse. The server's clock callback
// reads `now` through `this`, so `now` and the catalogue must stay declared before `server`.
class PlatformServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = server.start();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // port that was never opened.
        ASSERT_GT(port, 0);
    }

    // Builds a new client for each call. The result owns its response, so it outlives the
    // temporary client. The ten-second read timeout turns an answer that never comes into an empty
    // result instead of a hang.
    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(10);
        return c;
    }

    // The result is empty only when the exchange itself failed; an HTTP error status still gives a
    // result that tests true.
    httplib::Result post(const std::string& operation, const Json::Value& body, const std::string& token = {})
    {
        httplib::Headers headers;
        // An empty token sends no Authorization header at all, rather than a bearer header with
        // nothing in it.
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        return client().Post(("/api/" + operation).c_str(), headers, json::write(body), "application/json");
    }

    Json::Value replyOf(const httplib::Result& result)
    {
        Json::Value reply;
        // `result &&` comes first so that a failed exchange is reported as a test failure and its
        // missing body is never touched.
        EXPECT_TRUE(result && json::parseObject(result->body, reply));
        return reply;
    }

    static Json::Value login(const TestAccount& account)
    {
        Json::Value request;
        request["username"] = account.userName;
        request["password"] = account.password;
        return request;
    }

    // Logs in anew on each call, so it needs a working StudentLogin route and adds one to that
    // route's request count.
    std::string tokenOf(const TestAccount& account) { return replyOf(post("StudentLogin", login(account)))["token"].asString(); }

    std::string lessonUrl(const TestAccount& account) const { return server.baseUrl() + "media/" + account.lessonMedia; }

    // Logs in, has the lesson URL signed by `operation`, and cuts off scheme and host because the
    // client takes only a path. The query with the signature stays on. If the reply holds no
    // "/media/", find gives npos and substr throws, which fails the test.
    std::string signedLessonPath(const TestAccount& account, const char* operation = "GetSignedUrl")
    {
        Json::Value request;
        request["url"] = lessonUrl(account);
        const std::string url = replyOf(post(operation, request, tokenOf(account)))["signed_url"].asString();
        return url.substr(url.find("/media/"));
    }

    TestCatalogue catalogue;
    // Atomic because the server reads it while handling requests and a test may move it forward.
    // The fixed start keeps expiry independent of the real time.
    std::atomic<std::int64_t> now{1'800'000'000};
    PlatformServer server{catalogue.load(), [this] { return now.load(); }};
    int port = 0;
};

// Sends the same requests over HTTP and straight into a CatalogueService with the same catalogue,
// base URL and clock, then compares the bodies exactly. The wrong password is also expected to
// give status 200: the refusal travels in the body.
TEST_F(PlatformServerTest, AnswersAsTheServiceDoes)
{
    const CatalogueService local(catalogue.load(), server.baseUrl(), [this] { return now.load(); });
    const std::string token = tokenOf(TestCatalogue::alice);
    Json::Value course;
    course["course_uuid"] = TestCatalogue::alice.courseUuid;
    Json::Value version;
    version["app_name"] = TestCatalogue::kApp;
    const std::pair<const char*, Json::Value> cases[] = {
        {"StudentLogin", login(TestCatalogue::alice)},
        {"StudentLogin", login({"alice", "wrong", 0, 0, "", ""})},
        {"GetStudentList", Json::Value(Json::objectValue)},
        {"GetCourseList", course},
        {"GetCourse", Json::Value(Json::objectValue)},
        {"CheckVersion", version},
    };
    for (const auto& [operation, request] : cases) {
        const auto result = post(operation, request, token);
        ASSERT_TRUE(result) << operation;
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, local.handle(operation, json::write(request), token)) << operation;
    }
}

// The GET carries no token: the signature in the URL is enough, whichever of the two operations
// issued it.
TEST_F(PlatformServerTest, MediaRouteServesSignedUrls)
{
    for (const char* operation : {"GetSignedUrl", "GetSignedDownloadUrl"}) {
        const auto whole = client().Get(signedLessonPath(TestCatalogue::alice, operation).c_str());
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->status, 200);
        EXPECT_EQ(whole->body, TestCatalogue::lessonBytes(TestCatalogue::alice));
    }
}

// The download tests measure the client against these answers, so they follow HTTP's rules for
// ranges to the letter.
TEST_F(PlatformServerTest, RangesAreAnsweredAsHttpPrescribes)
{
    // The temporary stream creates the file and closes it at the end of the statement, giving the
    // cases below a picture of zero bytes.
    std::ofstream(catalogue.folder() + "/pictures/empty.png", std::ios::binary);
    const std::string lesson = TestCatalogue::lessonBytes(TestCatalogue::alice);
    const std::string lessonPath = signedLessonPath(TestCatalogue::alice);
    const std::string empty;
    const std::string emptyPath = "/pictures/empty.png";
    // `first` and `length` cut the expected body out of `bytes`. For "bytes=-100" on 100000 bytes
    // the slice starts at 100000 - 100 = 99900 and ends at 99999, as both ends of a range are
    // inclusive. An end past the file is cut back to 99999, a start past it gives 416, and a list
    // of several ranges gets the whole file with 200. The members are references, so the strings
    // must outlive the table.
    const struct {
        const std::string& path;
        const std::string& bytes;
        const char* range;
        int status;
        const char* contentRange;
        std::size_t first;
        std::size_t length;
    } cases[] = {
        {lessonPath, lesson, "", 200, "", 0, 100'000},
        {lessonPath, lesson, "bytes=1000-1999", 206, "bytes 1000-1999/100000", 1000, 1000},
        {lessonPath, lesson, "bytes=0-0", 206, "bytes 0-0/100000", 0, 1},
        {lessonPath, lesson, "bytes=99990-200000", 206, "bytes 99990-99999/100000", 99'990, 10},
        {lessonPath, lesson, "bytes=99999-", 206, "bytes 99999-99999/100000", 99'999, 1},
        {lessonPath, lesson, "bytes=-100", 206, "bytes 99900-99999/100000", 99'900, 100},
        {lessonPath, lesson, "bytes=-200000", 206, "bytes 0-99999/100000", 0, 100'000},
        {lessonPath, lesson, "bytes=100000-", 416, "bytes */100000", 0, 0},
        {lessonPath, lesson, "bytes=100000-100005", 416, "bytes */100000", 0, 0},
        {lessonPath, lesson, "bytes=-0", 416, "bytes */100000", 0, 0},
        {lessonPath, lesson, "bytes=0-1,5-6", 200, "", 0, 100'000},
        {emptyPath, empty, "", 200, "", 0, 0},
        {emptyPath, empty, "bytes=0-", 416, "bytes */0", 0, 0},
        {emptyPath, empty, "bytes=-5", 416, "bytes */0", 0, 0},
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        // An empty range text stands for a request without the header.
        if (*c.range)
            headers.emplace("Range", c.range);
        const auto result = client().Get(c.path.c_str(), headers);
        ASSERT_TRUE(result) << c.range;
        EXPECT_EQ(result->status, c.status) << c.range;
        // A missing header reads as an empty string, so "" in the table demands that no
        // Content-Range was sent.
        EXPECT_EQ(result->get_header_value("Content-Range"), c.contentRange) << c.range;
        EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(c.length)) << c.range;
        // Compared inside EXPECT_TRUE so that a mismatch does not print up to 100000 bytes of
        // body.
        EXPECT_TRUE(result->body == c.bytes.substr(c.first, c.length)) << c.range;
    }
}

TEST_F(PlatformServerTest, MediaRouteRefusesMissingTamperedAndExpiredSignatures)
{
    const std::string path = signedLessonPath(TestCatalogue::alice);
    std::string tampered = path;
    // Picks a digit that differs from the present last character, so the URL is changed whatever
    // it ended in.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    // Puts the query signed for one file onto another file's path: a signature must hold for its
    // own file only.
    const std::string otherFile = "/media/" + std::string(TestCatalogue::bob.lessonMedia) + path.substr(path.find('?'));
    for (const std::string& refused : {path.substr(0, path.find('?')), tampered, otherFile}) {
        const auto result = client().Get(refused.c_str());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 403) << refused;
        EXPECT_EQ(result->body.find(TestCatalogue::lessonBytes(TestCatalogue::alice).substr(0, 100)), std::string::npos);
    }
    // The path was signed before this step and is not signed again, so only its age has changed.
    // This comes last because the clock is not set back.
    now += 601;
    const auto expired = client().Get(path.c_str());
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 403);
}

// Tries parent steps both plain and percent-encoded ("%2e%2e" decodes to ".."), a missing picture
// and the catalogue's bare name. All must look like files that do not exist.
TEST_F(PlatformServerTest, FilesOutsideTheFoldersAreNotServed)
{
    for (const char* path : {"/media/../catalogue.json", "/pictures/../catalogue.json", "/pictures/%2e%2e/catalogue.json",
                             "/pictures/c1/missing.png", "/catalogue.json"}) {
        const auto result = client().Get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404) << path;
    }
}

TEST_F(PlatformServerTest, LinksLeadingOutOfTheFoldersAreNotFollowed)
{
    namespace fs = std::filesystem;
    const fs::path folder = catalogue.folder();
    const fs::path bobsLesson = folder / "media" / TestCatalogue::bob.lessonMedia;
    // create_symlink throws if the name is taken, so the real lesson has to go first.
    fs::remove(bobsLesson);
    // A relative target is resolved from the directory that holds the link, not from the working
    // directory.
    fs::create_symlink("../../catalogue.json", bobsLesson);
    fs::create_symlink(folder / "catalogue.json", folder / "pictures/c1/escape.png");
    // Here the link is a directory in the middle of the requested path and the last part is an
    // ordinary file, so checking only the last part would miss it.
    fs::create_symlink(folder, folder / "pictures/whole-folder");
    // This link stays inside the pictures folder and must still be served: what counts is where a
    // link leads, not that it is one.
    fs::create_symlink("cover.png", folder / "pictures/c1/alias.png");

    // Signed properly, so the 404 below comes from the link and not from a bad signature.
    const std::string signedBobsLesson = signedLessonPath(TestCatalogue::bob);
    for (const std::string& path : {signedBobsLesson, std::string("/pictures/c1/escape.png"),
                                    std::string("/pictures/whole-folder/catalogue.json")}) {
        const auto result = client().Get(path.c_str());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_EQ(result->body.find("signing_key"), std::string::npos) << path;
    }
    const auto alias = client().Get("/pictures/c1/alias.png");
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->status, 200);
    EXPECT_EQ(alias->body, "not really a png");
}

TEST_F(PlatformServerTest, PicturesAndVersionArePublic)
{
    const auto picture = client().Get((std::string("/pictures/") + TestCatalogue::kCover).c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->body, "not really a png");

    const auto version = client().Get((std::string("/version?app=") + TestCatalogue::kApp).c_str());
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);
    const Json::Value reply = replyOf(version);
    EXPECT_EQ(reply["version"].asString(), "2.0.0");
    EXPECT_EQ(reply["notes"].asString(), "修复了若干问题");
    const auto other = client().Get("/version?app=OtherPlayer");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

// Each fault is set on one route while others are used to show they still work. A fault stays
// until it is replaced.
TEST_F(PlatformServerTest, FaultSwitchesChangeOneRouteOnly)
{
    server.setFault("StudentLogin", *RouteFault::parse("status:503"));
    const auto failed = post("StudentLogin", login(TestCatalogue::alice));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503);
    EXPECT_EQ(client().Get("/version?app=TestPlayer")->status, 200);

    server.setFault("GetCourse", *RouteFault::parse("nonjson"));
    Json::Value ignored;
    EXPECT_FALSE(json::parseObject(post("GetCourse", Json::Value(Json::objectValue))->body, ignored));

    server.setFault("CheckVersion", *RouteFault::parse("error:平台维护中"));
    const Json::Value error = replyOf(post("CheckVersion", Json::Value(Json::objectValue)));
    EXPECT_NE(error["errcode"].asInt(), 0);
    EXPECT_EQ(error["errmsg"].asString(), "平台维护中");

    server.setFault("media", *RouteFault::parse("status:500"));
    // An empty fault restores the route. It must come before signedLessonPath, which logs in.
    server.setFault("StudentLogin", {});
    EXPECT_EQ(client().Get(signedLessonPath(TestCatalogue::alice).c_str())->status, 500);
    // One login was answered with 503 and one was made by signedLessonPath, so requests that meet
    // a fault are counted too.
    EXPECT_EQ(server.requests("StudentLogin"), 2);
}

// The signing call itself succeeds; the refusal shows only when the URL is used. The download
// operation has its own route and keeps giving usable URLs.
TEST_F(PlatformServerTest, ExpiredFaultHandsOutUrlsTheMediaRouteRefuses)
{
    server.setFault("GetSignedUrl", *RouteFault::parse("expired"));
    const auto result = client().Get(signedLessonPath(TestCatalogue::alice).c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403);
    EXPECT_EQ(client().Get(signedLessonPath(TestCatalogue::alice, "GetSignedDownloadUrl").c_str())->status, 200);
}

TEST_F(PlatformServerTest, DelayHoldsTheAnswerAndStopEndsIt)
{
    server.setFault("GetCourse", *RouteFault::parse("delay:300"));
    const auto started = std::chrono::steady_clock::now();
    const auto delayed = post("GetCourse", Json::Value(Json::objectValue));
    ASSERT_TRUE(delayed);
    EXPECT_EQ(delayed->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));

    server.setFault("GetCourse", *RouteFault::parse("delay:600000"));
    std::thread waiting([this] { post("GetCourse", Json::Value(Json::objectValue)); });
    // The first delayed request was number 1, so a count of 2 means the second has reached the
    // server before it is stopped. EXPECT lets the test go on to the join; leaving with a joinable
    // thread would end the process.
    EXPECT_TRUE(server.waitForRequests("GetCourse", 2, std::chrono::seconds(10)));
    server.stop();
    waiting.join();
}

TEST_F(PlatformServerTest, RateSendsTheWholeFileAndStopEndsIt)
{
    // At this pace the lesson's 100000 bytes take about a tenth of a second; at one byte per
    // second, used below, they could not finish within the test.
    server.setFault("media", *RouteFault::parse("rate:1000000"));
    const auto paced = client().Get(signedLessonPath(TestCatalogue::alice).c_str());
    ASSERT_TRUE(paced);
    EXPECT_EQ(paced->body, TestCatalogue::lessonBytes(TestCatalogue::alice));

    // Stopped while the pace holds the rest of a file back.
    server.setFault("media", *RouteFault::parse("rate:1"));
    std::promise<void> firstBytes;
    std::thread receiving([&] {
        bool first = true;
        client().Get(signedLessonPath(TestCatalogue::alice).c_str(), [&](const char*, std::size_t) {
            // The receiver runs for every part that arrives, but a promise can be set only once.
            // exchange yields true on the first call and false afterwards.
            if (std::exchange(first, false))
                firstBytes.set_value();
            return true;
        });
    });
    ASSERT_EQ(firstBytes.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    server.stop();
    receiving.join();
}

// "error:a:b" shows that only the first colon separates kind from value. The refused texts include
// the codes 99 and 600, missing or non-numeric values, a zero rate, and values given to kinds that
// take none.
TEST(RouteFaultParse, ReadsEveryKindAndRefusesTheRest)
{
    EXPECT_EQ(RouteFault::parse("status:404")->status, 404);
    EXPECT_EQ(RouteFault::parse("delay:250")->delayMs, 250);
    EXPECT_EQ(RouteFault::parse("nonjson")->kind, RouteFault::Kind::NonJson);
    EXPECT_EQ(RouteFault::parse("error:a:b")->text, "a:b");
    EXPECT_EQ(RouteFault::parse("expired")->kind, RouteFault::Kind::ExpiredSignature);
    EXPECT_EQ(RouteFault::parse("rate:65536")->bytesPerSecond, 65536);
    for (const char* bad : {"", "status", "status:99", "status:600", "status:-1", "delay:", "delay:x", "error:",
                            "nonjson:1", "expired:1", "rate:", "rate:0", "teapot"})
        EXPECT_FALSE(RouteFault::parse(bad)) << bad;
}

} // namespace
} // namespace zr::platform
