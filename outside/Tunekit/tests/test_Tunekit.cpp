// The real libTunekit.so, loaded as the program loads it, against an in-process catalogue and
// against the loopback platform.
#include "FileServer.h"
#include "IMgr.h"
#include "INet.h"
#include "JsonUtil.h"
#include "PlatformServer.h"
#include "Crypto.h"
#include "ScriptedPlatform.h"
#include "Signer.h"
#include "TestCatalogue.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <mbedtls/md.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using zr::platform::PlatformServer;
using zr::platform::RouteFault;
using zr::platform::testing::TestAccount;
using zr::platform::testing::TestCatalogue;
namespace json = zr::platform::json;

// A manager of which the tests use cerAddr(): the module picks its transport by it. The other
// overrides give fixed, neutral values to complete the interface.
class FakeMgr final : public share::IMgr {
public:
    explicit FakeMgr(std::string cerAddr)
        : m_cerAddr(std::move(cerAddr))
    {
    }
    bool externalConfig() const override { return false; }
    void* reserved1() override { return nullptr; }
    int reserved2() override { return 0; }
    int reserved3() override { return 0; }
    int reserved4() override { return 0; }
    int reserved5() override { return 0; }
    int reserved6() override { return 0; }
    share::IBase* module(const std::string&) const override { return nullptr; }
    void reserved7(int, int) override {}
    void reserved8() override {}
    double reserved9() override { return 0; }
    std::string cerAddr() const override { return m_cerAddr; }
    std::string md5Hex(const std::string&) const override { return {}; }
    std::string base64Encode(const std::string&) const override { return {}; }

private:
    std::string m_cerAddr;
};

share::ModuleFactory factory()
{
    // Opened at the first call and never closed, so the modules of all tests share one loaded
    // library. RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test. A
    // failed load is not tried again; the result stays null, which the tests assert against before
    // they make a module.
    static void* library = dlopen(TUNEKIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<share::ModuleFactory>(dlsym(library, ZR_MODULE_FACTORY_NAME)) : nullptr;
}

/// One loaded module with its own manager.
struct Module {
    // The order of the members matters. The module keeps the address of `mgr`, so the manager is
    // built before it and, as members go in reverse, destroyed after it.
    explicit Module(const std::string& cerAddr)
        : mgr(cerAddr)
        , base(factory()(&mgr))
        , net(dynamic_cast<share::INet*>(base.get()))
    {
    }
    FakeMgr mgr;
    std::unique_ptr<share::IBase> base;
    share::INet* net;
};

/// A module made in this scope reads `limitMs` as its time limit at its first call; the tests'
/// usual short limit comes back with the scope.
class ScopedTimeLimit {
public:
    explicit ScopedTimeLimit(const char* limitMs)
    {
        // The value is copied into a string, because setenv() may invalidate the pointer that
        // getenv() returned.
        const char* usual = std::getenv("TUNEKIT_TIMEOUT_MS");
        m_usual = usual ? usual : "";
        setenv("TUNEKIT_TIMEOUT_MS", limitMs, 1);
    }
    ~ScopedTimeLimit() { setenv("TUNEKIT_TIMEOUT_MS", m_usual.c_str(), 1); }
    ScopedTimeLimit(const ScopedTimeLimit&) = delete;
    ScopedTimeLimit& operator=(const ScopedTimeLimit&) = delete;

private:
    std::string m_usual;
};

/// XDG_DATA_HOME for the scope: a new folder of its own, removed again with the scope.
class ScopedDataHome {
public:
    ScopedDataHome()
    {
        const char* usual = std::getenv("XDG_DATA_HOME");
        m_usual = usual ? usual : "";
        // mkdtemp() writes the real name over the X's, so it needs a writable buffer, and
        // `pattern` holds the folder's path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tunekit-data-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        setenv("XDG_DATA_HOME", m_usual.c_str(), 1);
        std::error_code error;
        // The overload with an error code does not throw, which a destructor must not do; a folder
        // that cannot be removed is left behind.
        std::filesystem::remove_all(m_folder, error);
    }
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

private:
    std::string m_usual;
    std::string m_folder;
};

/// What the module keeps for the user goes to a folder of the test program's, not the user's.
class PrivateDataHome final : public ::testing::Environment {
public:
    void SetUp() override { m_home = std::make_unique<ScopedDataHome>(); }
    void TearDown() override { m_home.reset(); }

private:
    std::unique_ptr<ScopedDataHome> m_home;
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here does.
[[maybe_unused]] const ::testing::Environment* const kPrivateDataHome =
    ::testing::AddGlobalTestEnvironment(new PrivateDataHome);

/// The largest reply the module holds.
constexpr std::size_t kReplyLimit = 64u << 20;

/// A reply that reports no error, `size` bytes long.
std::string objectOfSize(std::size_t size)
{
    // The frame takes 25 bytes, 23 in the head and 2 in the tail, so a size of 100 gets 75 x's. A
    // size below 25 would wrap the subtraction and ask for an enormous string.
    const std::string head = R"({"errcode": 0, "pad": ")";
    const std::string tail = R"("})";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// Without a password the account's own is used; tests of a refused login pass a wrong one.
std::string loginRequest(const TestAccount& account, const char* password = nullptr)
{
    Json::Value request;
    request["username"] = account.userName;
    request["password"] = password ? password : account.password;
    request["platform"] = 1;
    request["app_version"] = "1.0.0";
    request["describe"] = "zr version.";
    return request.toStyledString();
}

Json::Value parsed(const std::string& text)
{
    Json::Value value;
    // EXPECT records a failure but goes on, so after bad text the caller still gets a value, and
    // its lookups may fail in turn.
    EXPECT_TRUE(json::parseObject(text, value)) << text;
    return value;
}

std::string tokenOf(share::INet& net, const TestAccount& account)
{
    // Each call logs in anew at the given module. Callers use the token with that same module, as
    // the two kinds of module have services of their own.
    std::string out;
    EXPECT_TRUE(net.StudentLogin(loginRequest(account), out, 1)) << out;
    return parsed(out)["token"].asString();
}

std::string lessonUrl(share::INet& net, const TestAccount& account, const std::string& token)
{
    Json::Value request;
    request["account_id"] = account.accountId;
    request["course_uuid"] = account.courseUuid;
    std::string out;
    EXPECT_TRUE(net.GetCourseList(request.toStyledString(), out, token)) << out;
    // Takes the first file of the first folder in the course, so the account's course has to have
    // at least that one.
    return parsed(out)["files_tree"]["children"][0]["files"][0]["download_url"].asString();
}

std::string signRequest(const TestAccount& account, const std::string& url)
{
    Json::Value request;
    request["url"] = url;
    request["student_id"] = account.id;
    request["account_id"] = account.accountId;
    return request.toStyledString();
}

class TunekitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp() keeps the test body from running, so the bodies may call
        // factory() without checking it again.
        ASSERT_NE(factory(), nullptr) << dlerror();
        ASSERT_GT(server.start(), 0);
    }

    // The returned module is built directly in the caller's variable, without a move. That matters
    // because the module inside holds the address of the manager beside it.
    Module local() const { return Module(catalogue.path()); }
    Module remote() const { return Module(server.baseUrl()); }

    // Declared before the server, whose initialiser loads it; it is also destroyed after the
    // server.
    TestCatalogue catalogue;
    PlatformServer server{catalogue.load()};
};

TEST_F(TunekitTest, ModuleIsTheNetworkInterfaceNamedTunekit)
{
    Module module = local();
    ASSERT_NE(module.net, nullptr);
    EXPECT_EQ(module.base->name(), "Tunekit");
    // Without a manager the factory makes no module, since there would be no address to choose a
    // platform by.
    EXPECT_EQ(factory()(nullptr), nullptr);
}

// Tokens and the port of the files' server differ by nature; everything else is the same.
std::string comparable(const std::string& reply)
{
    Json::Value value = parsed(reply);
    if (value.isMember("token"))
        value["token"] = "TOKEN";
    // Two replies with the ports 40001 and 40002 both end up with "BASE/" in front of the path.
    // Parsing and writing both sides again also removes differences in layout, so just the content
    // is compared.
    static const std::regex base(R"(http://127\.0\.0\.1:\d+/)");
    return std::regex_replace(json::write(value), base, "BASE/");
}

TEST_F(TunekitTest, InProcessAndHttpGiveTheSameReplies)
{
    Module inProcess = local();
    Module overHttp = remote();
    // Each side gets a token from its own login, and the loop below hands it back to the same
    // side.
    const std::string localToken = tokenOf(*inProcess.net, TestCatalogue::alice);
    const std::string httpToken = tokenOf(*overHttp.net, TestCatalogue::alice);
    Json::Value list;
    list["account_id"] = 101;
    list["id"] = 1;
    Json::Value course;
    course["account_id"] = 101;
    course["course_uuid"] = TestCatalogue::alice.courseUuid;
    Json::Value version;
    version["app_name"] = TestCatalogue::kApp;

    using Call = std::function<bool(share::INet&, std::string&, const std::string& token)>;
    // Each entry makes one call on whichever module it is given, so the two sides cannot drift
    // apart in what they ask. The lambdas hold the requests by reference; those live as long as
    // the array.
    const std::pair<const char*, Call> calls[] = {
        {"login", [](share::INet& n, std::string& o, const std::string&) {
             return n.StudentLogin(loginRequest(TestCatalogue::bob), o, 1);
         }},
        {"wrong password", [](share::INet& n, std::string& o, const std::string&) {
             return n.StudentLogin(loginRequest(TestCatalogue::bob, "wrong"), o, 1);
         }},
        {"library", [&](share::INet& n, std::string& o, const std::string& t) {
             return n.GetStudentList(list.toStyledString(), o, t);
         }},
        {"course", [&](share::INet& n, std::string& o, const std::string& t) {
             return n.GetCourseList(course.toStyledString(), o, t);
         }},
        {"category tree", [](share::INet& n, std::string& o, const std::string&) { return n.GetCourse(o); }},
        {"version", [&](share::INet& n, std::string& o, const std::string&) {
             return n.CheckVersion(version.toStyledString(), o, "");
         }},
        {"invalid token", [&](share::INet& n, std::string& o, const std::string&) {
             // The module's name with a suffix serves as a token that no login gave out. Both ways
             // have to refuse it with the same text.
             return n.GetStudentList(list.toStyledString(), o, n.name() + "-not-a-token");
         }},
    };
    for (const auto& [what, call] : calls) {
        std::string localOut;
        std::string httpOut;
        const bool localOk = call(*inProcess.net, localOut, localToken);
        const bool httpOk = call(*overHttp.net, httpOut, httpToken);
        EXPECT_EQ(localOk, httpOk) << what;
        // An accepted reply is JSON and is compared without its token and port. A refusal is plain
        // text for the user, which parsed() would report as broken, so it is compared as it
        // stands.
        if (localOk)
            EXPECT_EQ(comparable(localOut), comparable(httpOut)) << what;
        else
            EXPECT_EQ(localOut, httpOut) << what;
    }
}

TEST_F(TunekitTest, EightConcurrentCallsAllSucceed)
{
    Module inProcess = local();
    Module overHttp = remote();
    // Neither module has been called yet, so the eight threads also compete to create its
    // transport, not just to use it.
    for (share::INet* net : {inProcess.net, overHttp.net}) {
        // Integers rather than bools: vector<bool> packs its elements into shared words, and
        // threads writing to neighbouring elements would race. Here each thread writes to an
        // element of its own.
        std::vector<int> succeeded(8, 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([net, i, &succeeded] {
                // Threads 1, 3, 5 and 7 use one account and 0, 2, 4 and 6 the other, so replies
                // mixed up between calls would show in the signed URL.
                const TestAccount& account = i % 2 ? TestCatalogue::alice : TestCatalogue::bob;
                std::string login;
                std::string library;
                std::string signedUrl;
                if (!net->StudentLogin(loginRequest(account), login, 1))
                    return;
                Json::Value reply;
                json::parseObject(login, reply);
                const std::string token = json::text(reply, "token");
                const std::string url = lessonUrl(*net, account, token);
                // Becomes 1 when all three steps succeed. A thread that fails or returns early
                // leaves a 0, and the comparison after the joins shows which one it was.
                succeeded[i] = net->GetStudentList("{}", library, token)
                    && net->GetSignedDownloadUrl(signRequest(account, url), signedUrl, token)
                    && signedUrl.find(account.lessonMedia) != std::string::npos;
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(succeeded, std::vector<int>(8, 1)) << net;
    }
}

/// What a GET of one URL on 127.0.0.1 brought back; status 0 when nothing answered.
struct Fetched {
    int status = 0;
    std::string body;
    std::string contentRange;
};

// `host` changes the address connected to, while the URL itself must still name 127.0.0.1.
Fetched fetch(const std::string& url, const std::string& range = {}, const char* host = "127.0.0.1")
{
    static const std::regex parts(R"(http://127\.0\.0\.1:(\d+)(/.*))");
    std::smatch match;
    // A URL of another form gives status 0, just like a server that does not answer. A test that
    // expects 0 therefore has to be sure of its URL, for instance by fetching it with success
    // first.
    if (!std::regex_match(url, match, parts))
        return {};
    httplib::Client client(host, std::stoi(match[1]));
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    httplib::Headers headers;
    if (!range.empty())
        headers.emplace("Range", range);
    const auto result = client.Get(match[2].str().c_str(), headers);
    if (!result)
        return {};
    return {result->status, result->body, result->get_header_value("Content-Range")};
}

std::string signedDownloadUrl(share::INet& net, const TestAccount& account, const std::string& url,
                              const std::string& token)
{
    std::string out;
    EXPECT_TRUE(net.GetSignedDownloadUrl(signRequest(account, url), out, token)) << out;
    return parsed(out)["signed_url"].asString();
}

std::size_t threadCount()
{
    // Linux keeps one entry here for each thread of the process, whichever library started it.
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

/// Everything the process writes to its standard output and error while it lives.
class CapturedOutput {
public:
    CapturedOutput()
        : m_file(std::tmpfile())
        , m_out(dup(1))
        , m_err(dup(2))
    {
        // Text buffered earlier has to leave before the descriptors change, or it would end up in
        // the captured file.
        std::fflush(nullptr);
        dup2(fileno(m_file), 1);
        dup2(fileno(m_file), 2);
    }
    ~CapturedOutput()
    {
        restore();
        std::fclose(m_file);
    }
    std::string text()
    {
        // Reading ends the capture, so messages of checks made afterwards reach the real output
        // again.
        restore();
        std::string all;
        std::rewind(m_file);
        // The character stays an int until it has been compared, because EOF lies outside the
        // range of a byte.
        for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file))
            all += static_cast<char>(c);
        return all;
    }

private:
    void restore()
    {
        // Flushed before the switch back, so that buffered text still lands in the file and not on
        // the terminal.
        std::fflush(nullptr);
        // Runs twice when text() was called before the destructor; the -1 set below makes the
        // second run leave the descriptors alone.
        if (m_out >= 0) {
            dup2(m_out, 1);
            dup2(m_err, 2);
            close(m_out);
            close(m_err);
            m_out = m_err = -1;
        }
    }
    std::FILE* m_file;
    int m_out;
    int m_err;
};

class LocalFilesTest : public TunekitTest {
protected:
    /// A signature of `name` with the catalogue's key that ran out an hour ago.
    std::string expiredQuery(const std::string& name) const
    {
        const auto document = catalogue.load();
        // The clock runs an hour behind, while the key and the lifetimes are the catalogue's own.
        // So a refusal of this query is due to its time and not to a wrong key.
        const zr::platform::Signer signer(document->signingKey(), [] { return zr::platform::systemClock() - 3600; },
                                          document->tokenLifetime(), document->urlLifetime());
        return signer.mediaQuery(name);
    }
    std::string validQuery(const std::string& name) const
    {
        const auto document = catalogue.load();
        return zr::platform::Signer(document->signingKey(), zr::platform::systemClock, document->tokenLifetime(),
                                    document->urlLifetime())
            .mediaQuery(name);
    }
};

// A local catalogue's lessons take the road of a platform's lessons: addresses on a loopback
// server of the module's own, signed download URLs that resume with a range, and the refusals
// of the test platform.
TEST_F(LocalFilesTest, LessonsAreServedAsThePlatformServesThem)
{
    const TestAccount& alice = TestCatalogue::alice;
    const std::string lesson = TestCatalogue::lessonBytes(alice);
    const std::size_t half = lesson.size() / 2;
    // The same checks run against both servers, so a difference in their behaviour fails for one
    // of them, named by the trace.
    for (const bool inProcess : {true, false}) {
        SCOPED_TRACE(inProcess ? "local catalogue" : "test platform");
        Module module = inProcess ? local() : remote();
        const std::string token = tokenOf(*module.net, alice);
        const std::string url = lessonUrl(*module.net, alice, token);
        EXPECT_TRUE(std::regex_match(url, std::regex(R"(http://127\.0\.0\.1:\d+/media/c1/lesson1\.mp4)"))) << url;
        // rfind() from position 0 tests for a prefix. The in-process module must give addresses of
        // its own server, not of the fixture's, which runs at the same time; the remote module
        // must do the opposite.
        EXPECT_EQ(url.rfind(server.baseUrl(), 0) == 0, !inProcess) << url;
        const std::string signedUrl = signedDownloadUrl(*module.net, alice, url, token);
        ASSERT_EQ(signedUrl.rfind(url + "?expires=", 0), 0u);

        // Both ends of a range are inclusive. A lesson of 100 bytes is fetched as 0-49 and 50-,
        // and the second answer reports "bytes 50-99/100".
        const Fetched head = fetch(signedUrl, "bytes=0-" + std::to_string(half - 1));
        const Fetched rest = fetch(signedUrl, "bytes=" + std::to_string(half) + "-");
        EXPECT_EQ(head.status, 206);
        EXPECT_EQ(rest.status, 206);
        EXPECT_EQ(rest.contentRange, "bytes " + std::to_string(half) + "-" + std::to_string(lesson.size() - 1) + "/"
                                         + std::to_string(lesson.size()));
        // Compared as a bool, so that a failure does not print the bytes of the lesson.
        EXPECT_TRUE(head.body + rest.body == lesson);
        // Offsets end at size - 1, so a range that starts at size has nothing to give.
        EXPECT_EQ(fetch(signedUrl, "bytes=" + std::to_string(lesson.size()) + "-").status, 416);

        std::string tampered = signedUrl;
        // Turns a final 0 into 1 and any other character into 0, so the signature differs whatever
        // it ended in.
        tampered.back() = tampered.back() == '0' ? '1' : '0';
        const std::pair<const char*, std::string> refused[] = {
            {"unsigned", url}, {"tampered", tampered}, {"expired", url + "?" + expiredQuery(alice.lessonMedia)}};
        for (const auto& [what, address] : refused)
            EXPECT_EQ(fetch(address).status, 403) << what;
    }
}

// The module's file server answers on 127.0.0.1 alone, only for files (the operations are
// answered in-process), and serves nothing outside the catalogue's folders: no ".." and no link
// that leads out, even with a valid signature.
TEST_F(LocalFilesTest, FilesServerKeepsToLoopbackAndToItsFolders)
{
    const TestAccount& bob = TestCatalogue::bob;
    const std::string folder = catalogue.folder();
    std::ofstream(folder + "/secret.txt") << "outside the media";
    // A link takes the place of the lesson's file. The catalogue still lists the name and the
    // module still signs it, so the link's target is what has to be refused.
    std::filesystem::remove(folder + "/media/" + bob.lessonMedia);
    std::filesystem::create_symlink(folder + "/secret.txt", folder + "/media/" + bob.lessonMedia);
    // The folder has to exist for "up/.." to resolve on disk; otherwise the request would fail for
    // a missing folder and prove nothing.
    std::filesystem::create_directories(folder + "/media/up");

    Module module = local();
    const std::string token = tokenOf(*module.net, bob);
    const std::string url = lessonUrl(*module.net, bob, token);
    // Cut behind the slash that precedes "media", so the base ends in a slash and paths are added
    // without one.
    const std::string base = url.substr(0, url.find("/media/") + 1);
    // From "up" the first ".." leads back to the media folder and the second to the catalogue's,
    // where secret.txt lies. The signature is made for this decoded path, so the 404 cannot stem
    // from a bad signature.
    const std::string escape = "up/../../secret.txt";
    const std::pair<const char*, std::string> outside[] = {
        {"signed link out", signedDownloadUrl(*module.net, bob, url, token)},
        {"signed dot-dot", base + "media/up/%2e%2e/%2e%2e/secret.txt?" + validQuery(escape)},
        {"picture dot-dot", base + "pictures/..%2Fsecret.txt"},
    };
    for (const auto& [what, address] : outside) {
        const Fetched answer = fetch(address);
        EXPECT_EQ(answer.status, 404) << what;
        EXPECT_EQ(answer.body.find("outside the media"), std::string::npos) << what;
    }

    const std::string cover = base + "pictures/" + TestCatalogue::kCover;
    EXPECT_EQ(fetch(cover).status, 200);
    EXPECT_EQ(fetch(cover, {}, "127.0.0.2").status, 0) << "answered on another address than 127.0.0.1";
    // stoi() stops at the slash behind the port.
    httplib::Client operations("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
    const auto login = operations.Post("/api/StudentLogin", loginRequest(bob), "application/json");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 404);
}

// Started by the first request, the server ends with the module, also while connections wait
// on it, and leaves no thread behind.
TEST_F(LocalFilesTest, FilesServerStartsOnFirstNeedAndStopsWithTheModule)
{
    // The fixture's own server already runs and is part of this count.
    const std::size_t threadsBefore = threadCount();
    auto module = std::make_unique<Module>(catalogue.path());
    // Making the module starts no thread yet; the login below makes the transport and with it the
    // server.
    EXPECT_EQ(threadCount(), threadsBefore);
    const std::string token = tokenOf(*module->net, TestCatalogue::alice);
    const std::string url = lessonUrl(*module->net, TestCatalogue::alice, token);
    const std::string cover = url.substr(0, url.find("/media/")) + "/pictures/" + TestCatalogue::kCover;
    ASSERT_EQ(fetch(cover).status, 200);
    EXPECT_GT(threadCount(), threadsBefore);

    // A connection kept open after its answer holds one of the server's threads.
    httplib::Client kept("127.0.0.1", std::stoi(url.substr(url.rfind(':') + 1)));
    kept.set_keep_alive(true);
    const auto first = kept.Get(cover.substr(cover.find("/pictures/")).c_str());
    ASSERT_TRUE(first && first->status == 200);
    // The module is destroyed on another thread, so the wait can be timed while `kept` still holds
    // its connection.
    auto ended = std::async(std::launch::async, [&module] { module.reset(); });
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Waits for the helper thread as well, which should not appear in the count that follows.
    ended.get();
    EXPECT_EQ(threadCount(), threadsBefore);
    // The same URL gave 200 above, so status 0 now means that nobody listens on the port any more.
    EXPECT_EQ(fetch(cover).status, 0);
}

// Signed URLs are credentials: serving and refusing them writes none to the output.
TEST_F(LocalFilesTest, NoSignedUrlReachesTheOutput)
{
    CapturedOutput output;
    std::string signedUrl;
    {
        // The module ends with this block, so its server's threads have finished writing before
        // the output is read.
        Module module = local();
        const std::string token = tokenOf(*module.net, TestCatalogue::alice);
        const std::string url = lessonUrl(*module.net, TestCatalogue::alice, token);
        signedUrl = signedDownloadUrl(*module.net, TestCatalogue::alice, url, token);
        EXPECT_EQ(fetch(signedUrl, "bytes=10-").status, 206);
        EXPECT_EQ(fetch(url + "?" + expiredQuery(TestCatalogue::alice.lessonMedia)).status, 403);
    }
    const std::string sig = signedUrl.substr(signedUrl.find("sig=") + 4);
    // Guards the search below. If "sig=" were missing, npos + 4 would wrap round to 3 and `sig`
    // would be a stray piece of the URL that the output never holds.
    ASSERT_EQ(sig.size(), 64u);
    const std::string written = output.text();
    EXPECT_EQ(written.find(sig), std::string::npos) << written;
    EXPECT_EQ(written.find("sig="), std::string::npos) << written;
}

std::string md5Hex(const std::string& bytes)
{
    unsigned char digest[16] = {};
    mbedtls_md(mbedtls_md_info_from_type(MBEDTLS_MD_MD5), reinterpret_cast<const unsigned char*>(bytes.data()),
               bytes.size(), digest);
    // Built with an explicit length, since a digest may contain zero bytes; its 16 bytes give 32
    // hex digits.
    return zr::platform::crypto::hex(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Visits a node's own files before those of its children. A missing "files" or "children" reads as
// null, which iterates as empty, so leaves need no special case.
void forEachFile(const Json::Value& node, const std::function<void(const Json::Value&)>& visit)
{
    for (const Json::Value& file : node["files"])
        visit(file);
    for (const Json::Value& child : node["children"])
        forEachFile(child, visit);
}

// Every lesson, attachment and picture of the demo comes from the module's loopback server:
// lessons and attachments through signed URLs for playing and for downloading, pictures
// openly; each arrives whole, as the library lists it.
TEST(TunekitDemo, EveryFileOfTheDemoIsServedOnLoopback)
{
    ASSERT_NE(factory(), nullptr) << dlerror();
    Module module(ZR_DEMO_CATALOGUE);
    const std::regex address(R"((http://127\.0\.0\.1:\d+/)(media|pictures)/[A-Za-z0-9/._-]+)");
    std::set<std::string> bases;
    int lessons = 0;
    int pictures = 0;
    for (const TestAccount& account : {TestAccount{"demo01", "MqDemo#01", 1, 101, "", ""},
                                       TestAccount{"demo02", "MqDemo#02", 2, 102, "", ""}}) {
        const std::string token = tokenOf(*module.net, account);
        std::string out;
        ASSERT_TRUE(module.net->GetStudentList("{}", out, token)) << out;
        // An ASSERT that fails in here leaves just the lambda: that file is skipped and the walk
        // goes on to the next.
        forEachFile(parsed(out)["files_tree"], [&](const Json::Value& file) {
            const std::string url = file["download_url"].asString();
            std::smatch match;
            ASSERT_TRUE(std::regex_match(url, match, address)) << url;
            bases.insert(match[1]);
            std::string fetched;
            if (match[2] == "pictures") {
                fetched = fetch(url).body;
                ++pictures;
            } else {
                std::string signedOut;
                // The URL for playing is checked by its form, and the file is then fetched through
                // the one for downloading.
                ASSERT_TRUE(module.net->GetSignedUrl(signRequest(account, url), signedOut, token)) << signedOut;
                EXPECT_EQ(parsed(signedOut)["signed_url"].asString().rfind(url + "?expires=", 0), 0u);
                fetched = fetch(signedDownloadUrl(*module.net, account, url, token)).body;
                ++lessons;
            }
            EXPECT_EQ(fetched.size(), file["size"].asUInt64()) << url;
            EXPECT_EQ(md5Hex(fetched), file["src_md5"].asString()) << url;
        });
    }
    // Both accounts' files share one base, so one server served the whole run. The two counts
    // below keep an empty library from passing unnoticed.
    EXPECT_EQ(bases.size(), 1u);
    EXPECT_GT(lessons, 0);
    EXPECT_GT(pictures, 0);
}

const TestAccount kDemo01{"demo01", "MqDemo#01", 1, 101, "", ""};

/// The address of every file in demo01's library, in the library's order.
std::vector<std::string> demoUrls(share::INet& net)
{
    std::string out;
    EXPECT_TRUE(net.GetStudentList("{}", out, tokenOf(net, kDemo01))) << out;
    std::vector<std::string> urls;
    // The fixed order of the walk lets two starts be compared as whole lists.
    forEachFile(parsed(out)["files_tree"], [&urls](const Json::Value& file) {
        urls.push_back(file["download_url"].asString());
    });
    return urls;
}

std::string portOf(const std::string& url)
{
    std::smatch match;
    // An address of another form gives an empty string instead of a port.
    return std::regex_search(url, match, std::regex(R"(^http://127\.0\.0\.1:(\d+)/)")) ? match[1].str() : "";
}

// The player keeps a lesson's resume position under its URL, which carries the port of the
// module's files server: a new start serves the demo on the port of the last one, and on
// another only while a socket holds that port; the new port stays for the starts after it.
TEST(TunekitDemo, LessonUrlsStayFromStartToStart)
{
    ASSERT_NE(factory(), nullptr) << dlerror();
    // A fresh folder, so no port kept by an earlier test decides the first start.
    ScopedDataHome dataHome;
    // The module ends before the call returns, which frees its port; each call is thus a complete
    // start and stop.
    const auto urlsOfAStart = [] {
        Module module(ZR_DEMO_CATALOGUE);
        return demoUrls(*module.net);
    };
    const std::vector<std::string> first = urlsOfAStart();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(urlsOfAStart(), first);

    std::vector<std::string> moved;
    {
        Module holding(ZR_DEMO_CATALOGUE);
        // More than a check: the server starts with the first request, so this call is what makes
        // `holding` take the port.
        ASSERT_EQ(demoUrls(*holding.net), first);
        // With the kept port occupied, the module takes a free one and writes that one down in its
        // place.
        moved = urlsOfAStart();
    }
    ASSERT_EQ(moved.size(), first.size());
    EXPECT_NE(portOf(moved.front()), portOf(first.front()));
    // Both ports are free by now. Going back to the first one would mean that the new port had not
    // been kept.
    EXPECT_EQ(urlsOfAStart(), moved);
}

TEST_F(TunekitTest, CatalogueLocations)
{
    // The module resolves relative paths against the program's folder and not the working
    // directory, so the relative location is worked out from there.
    const std::string exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    const std::string relative = std::filesystem::relative(catalogue.path(), exeFolder).string();
    for (const std::string& location : {relative, "file://" + catalogue.path(), catalogue.path()}) {
        Module module(location);
        std::string out;
        EXPECT_TRUE(module.net->GetCourse(out)) << location << ": " << out;
    }
    // Each pair holds the location given and the path that the text must name. The module can be
    // made even so; the missing document comes to light at the first request.
    const std::pair<std::string, std::string> missing[] = {
        {catalogue.folder() + "/missing.json", catalogue.folder() + "/missing.json"},
        {"", exeFolder + "/platform/demo-catalogue.json"}};
    for (const auto& [location, path] : missing) {
        Module module(location);
        std::string out;
        EXPECT_FALSE(module.net->GetCourse(out));
        EXPECT_NE(out.find("无法读取本地课程目录（" + path + "）"), std::string::npos) << out;
    }
}

TEST_F(TunekitTest, FailuresGiveFalseAndAClearText)
{
    PlatformServer closed(catalogue.load());
    const int closedPort = closed.start();
    // The port was just in use and now has no listener, so connecting to it is refused.
    closed.stop();
    const std::string secretToken = "1.99999999999.secret-token-text";

    // A null `fault` leaves the route healthy, and a null `password` means the account's right
    // one.
    struct Case {
        const char* what;
        std::string address;
        const char* fault;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        {"unreachable", "http://127.0.0.1:" + std::to_string(closedPort), nullptr, nullptr, "无法连接到课程平台"},
        {"timeout", server.baseUrl(), "delay:60000", nullptr, "连接课程平台超时"},
        {"HTTP status", server.baseUrl(), "status:503", nullptr, "（HTTP 503）"},
        {"not JSON", server.baseUrl(), "nonjson", nullptr, "无法识别"},
        {"errmsg", server.baseUrl(), "error:课程平台维护中，请稍后再试", nullptr, "课程平台维护中，请稍后再试"},
        {"wrong password", server.baseUrl(), nullptr, "not-her-password", "用户名或密码错误"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so the fault of the case before does not linger on the shared
        // server.
        server.setFault("StudentLogin", c.fault ? *RouteFault::parse(c.fault) : RouteFault{});
        // A module fixes its address at the first call, so each case needs a new one.
        Module module(c.address);
        std::string out;
        EXPECT_FALSE(module.net->StudentLogin(loginRequest(TestCatalogue::alice, c.password), out, 1)) << c.what;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.what << ": " << out;
        // Whatever went wrong, the text shown to the user must give away neither the password nor
        // the platform's address.
        EXPECT_EQ(out.find(TestCatalogue::alice.password), std::string::npos) << out;
        EXPECT_EQ(out.find("127.0.0.1"), std::string::npos) << out;
    }

    Module module = remote();
    std::string out;
    EXPECT_FALSE(module.net->GetStudentList("{}", out, secretToken));
    EXPECT_EQ(out, "登录已失效，请重新登录。");
}

TEST_F(TunekitTest, CertificatesAreVerified)
{
    const std::string cert = catalogue.folder() + "/cert.pem";
    const std::string key = catalogue.folder() + "/key.pem";
    // Signed by itself, the certificate has no authority behind it that libcurl could accept.
    ASSERT_TRUE(zr::fixtures::writeSelfSignedCertificate(cert, key));
    zr::fixtures::FileServer https(catalogue.folder(), cert, key);
    const int port = https.start();
    // The server has to listen for certain; otherwise a plain connection error would fail the
    // request as well.
    ASSERT_GT(port, 0);
    Module module("https://127.0.0.1:" + std::to_string(port));
    std::string out;
    EXPECT_FALSE(module.net->GetCourse(out));
    EXPECT_NE(out.find("安全连接"), std::string::npos) << out;
}

// The platform holds the report until the caller has returned, and the module waits longer
// than that hold: a report sent on the caller's thread would still be waiting when the hold
// runs out.
TEST_F(TunekitTest, StartBitReturnsBeforeThePlatformAnswers)
{
    ScriptedPlatform platform;
    ASSERT_FALSE(platform.baseUrl().empty());
    platform.script("GetCourse", {R"({"errcode": 0, "course_tree": []})"});
    platform.script("start_bit", {R"({"errcode": 0})"});
    platform.hold("start_bit");
    Module module(platform.baseUrl());
    std::string out;
    {
        const ScopedTimeLimit limit("60000");
        // This first call creates the transport, which keeps the 60 seconds for good. The report
        // below is therefore sent with that limit, although the scope has ended by then.
        ASSERT_TRUE(module.net->GetCourse(out)) << out;
    }

    module.net->start_bit(5011, "token");
    platform.release("start_bit");
    // Has to come before the reset: the queue's destructor drops jobs that have not started, and
    // the report might never be sent.
    ASSERT_TRUE(platform.waitForRequests("start_bit", 1, std::chrono::seconds(20)));
    module.base.reset(); // waits for the report to be answered
    // A call that blocked would have come back when the hold of 10 seconds ran out, and the count
    // would be 0.
    EXPECT_EQ(platform.answeredInTime("start_bit"), 1);
}

TEST_F(TunekitTest, RepliesPastTheLimitAreRefusedWithoutReadingThemWhole)
{
    ScriptedPlatform platform;
    ASSERT_FALSE(platform.baseUrl().empty());
    // Tens of MiB go through: a slow machine must not end them with the tests' short limit.
    const ScopedTimeLimit limit("60000");
    Module module(platform.baseUrl());
    const std::string tooLarge = "课程平台返回的数据过大（超过 64 MiB），已停止接收，请稍后重试。";
    // The cases reach the limit by different ways. Exactly 64 MiB passes, one byte more is refused
    // by its announced length, and so is the GiB (1 << 30) before the stall matters. The stream of
    // 80 pieces of 1 MiB names no length, so the bytes have to be counted as they arrive.
    const struct {
        const char* what;
        ScriptedPlatform::Answer answer;
        bool accepted;
    } cases[] = {
        {"at the limit", {objectOfSize(kReplyLimit)}, true},
        {"one byte past, its length announced", {objectOfSize(kReplyLimit + 1)}, false},
        {"a GiB announced, the body stalling after its start", {R"({"errcode": 0, "pad": ")", 1, false, 1u << 30},
         false},
        {"80 MiB streamed without a length", {std::string(1 << 20, ' '), 80, true}, false},
    };
    for (const auto& c : cases) {
        platform.script("GetCourse", c.answer);
        std::string out;
        EXPECT_EQ(module.net->GetCourse(out), c.accepted) << c.what;
        if (c.accepted)
            EXPECT_EQ(out.size(), kReplyLimit) << c.what;
        else
            EXPECT_EQ(out.substr(0, 500), tooLarge) << c.what; // never print a huge reply
    }
    // The server counts a stream as whole after its last piece; 0 shows that the client broke off
    // before that.
    EXPECT_EQ(platform.streamedWhole("GetCourse"), 0);
}

} // namespace
