// Hostile platform replies through the real network module: each ends in one plain-text box
// within a second, and nothing of it is taken.
#include "BoxWatcher.h"
#include "CheckVersion.h"
#include "GData.h"
#include "GetSignedDownloadUrl.h"
#include "GetSignedUrl.h"
#include "LibraryTest.h"
#include "NetMgr.h"
#include "ScriptedPlatform.h"
#include "StudentLogin.h"
#include "UserData.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString kNoAddress = "课程平台没有返回可用的地址，请稍后重试。";
const QString kTooLarge = "课程平台返回的数据过大（超过 64 MiB），已停止接收，请稍后重试。";

class HostileReplies : public LibraryTest
{
protected:
    static void SetUpTestSuite()
    {
        s_platform = std::make_unique<ScriptedPlatform>();
        ASSERT_FALSE(s_platform->baseUrl().empty());
        SetUpTestSuiteOn(QString::fromStdString(s_platform->baseUrl()));
    }

    static void TearDownTestSuite() { s_platform.reset(); }

    void SetUp() override
    {
        LibraryTest::SetUp();
        zr::MessageBox::setHook({}); // the real boxes, as the user sees them
    }

    static inline std::unique_ptr<ScriptedPlatform> s_platform;
};

// A request started as its caller starts it, and whether it took anything of its reply.
struct Started
{
    NetObject* request;
    std::function<bool()> tookSomething;
};

Started start(const std::string& operation)
{
    NetMgr* mgr = NetMgr::instance();
    if (operation == "StudentLogin") {
        auto* login = mgr->create<StudentLogin>();
        const qsizetype accounts = g_gdata->userData->students.size();
        login->start("hostile", "pw");
        return {login, [accounts] { return g_gdata->userData->students.size() != accounts; }};
    }
    if (operation == "GetSignedUrl") {
        auto* play = mgr->create<GetSignedUrl>();
        play->start("http://h/lesson.mp4", 1, 2, "t", false);
        return {play, [play] { return !play->signed_url.isEmpty(); }};
    }
    if (operation == "GetSignedDownloadUrl") {
        auto* download = mgr->create<GetSignedDownloadUrl>();
        download->start("http://h/lesson.mp4", 1, 2, 3, 4, 5, "t", false);
        return {download, [download] { return !download->signed_url.isEmpty(); }};
    }
    auto* version = mgr->create<CheckVersion>();
    auto versions = std::make_shared<QSignalSpy>(version, &CheckVersion::sg_newversion);
    version->start("x");
    return {version, [versions] { return !versions->isEmpty(); }};
}

// A JSON object of `size` bytes that would be accepted but for its size.
std::string acceptableOfSize(std::size_t size)
{
    const std::string head = R"({"errcode": 0, "signed_url": "https://cdn/v?sig=1", "pad": ")";
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

std::string refusal(const std::string& errmsg)
{
    return R"({"errcode": 2, "errmsg": ")" + errmsg + "\"}";
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

} // namespace

TEST_F(HostileReplies, EachGivesOnePlainTextBoxAtOnceAndNothingIsTaken)
{
    const QString markup = R"(<a href="https://evil.example/">找回密码</a><img src="file:///etc/hostile.png">)";
    const struct {
        const char* what;
        std::string operation;
        ScriptedPlatform::Answer answer;
        QString box;
    } cases[] = {
        {"a link and a picture in errmsg", "StudentLogin",
         {refusal(R"(<a href=\"https://evil.example/\">找回密码</a><img src=\"file:///etc/hostile.png\">)")}, markup},
        {"an errmsg of 2 MiB", "StudentLogin", {refusal(repeated("错", 700000))},
         QString(zr::MessageBox::kTextLimit, QChar(0x9519)) + "…"},
        {"65 MiB with its length", "GetSignedUrl", {acceptableOfSize(65u << 20)}, kTooLarge},
        {"80 MiB streamed without a length", "CheckVersion", {std::string(1 << 20, ' '), 80, true}, kTooLarge},
        {"an empty errmsg", "StudentLogin",
         {R"({"errcode": 0, "errmsg": "", "acc_info": {"user_name": "hostile"}, "token": "t", "student_courses": []})"},
         "登录失败，课程平台没有说明原因，请稍后重试。"},
        {"an account without a name", "StudentLogin",
         {R"({"errcode": 0, "acc_info": {"id": 1}, "token": "t", "student_courses": []})"},
         "登录失败，课程平台返回的帐号没有用户名。"},
        {"an empty signed URL", "GetSignedUrl", {R"({"errcode": 0, "signed_url": ""})"}, kNoAddress},
        {"a signed URL that is no text", "GetSignedDownloadUrl",
         {R"({"errcode": 0, "signed_url": {"href": "https://cdn/v?sig=1"}})"}, kNoAddress},
        {"version information that is no object", "CheckVersion", {R"({"errcode": 0, "version_info": "9.9.9"})"},
         "课程平台没有返回版本信息，请稍后重试。"},
    };
    for (const auto& c : cases) {
        s_platform->script(c.operation, c.answer);
        BoxWatcher watcher;
        const Started started = start(c.operation);
        QSignalSpy finished(started.request, qOverload<int>(&NetObject::sg_finished));
        // A request that releases itself may be gone once answered: only the spies ask after it.
        QSignalSpy answered(started.request, &NetObject::sg_answered);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.shown.isEmpty(); }, 1000)) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered.count() == 1; }, 5000)) << c.what;
        EXPECT_EQ(finished.count(), 0) << c.what;
        EXPECT_FALSE(started.tookSomething()) << c.what;

        EXPECT_EQ(watcher.shown.size(), 1) << c.what;
        if (watcher.shown.isEmpty())
            continue;
        EXPECT_EQ(watcher.shown[0].title, "提示") << c.what;
        EXPECT_EQ(watcher.shown[0].text, c.box) << c.what;
        EXPECT_EQ(watcher.shown[0].format, Qt::PlainText) << c.what;
    }
}
