// Sources that are refused or cannot be read, file: URLs, and the meta text.
#include "EngineHarness.h"
#include "player/Reaper.h"
#include "player/ThreadStart.h"
#include "source/SourcePolicy.h"
#include "util/Log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>

#include <sys/stat.h>

using namespace zr::test;
using zr::ZrParser;
using zr::ZrPlayer;

namespace {

std::string copyAs(const std::string& source, const std::string& name)
{
    const std::string target = tempFolder() + "/" + name;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary);
    out << in.rdbuf();
    return target;
}

class Unplayable : public ::testing::TestWithParam<std::string> {};

// Opening one for reading would wait for a writer that never comes.
std::string fifo()
{
    const std::string path = tempFolder() + "/lesson-fifo.mp4";
    if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST)
        ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    return path;
}

std::string folder()
{
    const std::string path = tempFolder() + "/lesson-folder.mp4";
    ::mkdir(path.c_str(), 0700);
    return path;
}

std::string unplayable(const std::string& which)
{
    if (which == "truncated") return media().truncated;
    if (which == "random") return media().random;
    if (which == "random.mp4") return media().randomMp4;
    if (which == "missing") return tempFolder() + "/no-such-file.mp4";
    if (which == "vendor.zr") return copyAs(media().mp4, "lesson.zr");
    if (which == "vendor.zr7") return copyAs(media().mp4, "lesson.ZR7");
    if (which == "vendor.qkv") return copyAs(media().mp4, "lesson.qkv");
    if (which == "concat") return "concat:" + media().mp4 + "|" + media().mp4;
    if (which == "subfile") return "subfile,,start,0,end,0,,:" + media().mp4;
    if (which == "pipe") return "pipe:0";
    if (which == "data") return "data:video/mp4;base64,AAAA";
    if (which == "ftp") return "ftp://127.0.0.1/clip.mp4";
    if (which == "rtmp") return "rtmp://127.0.0.1/live";
    if (which == "file-host") return "file://example.com" + media().mp4;
    if (which == "empty") return "";
    if (which == "fifo") return fifo();
    if (which == "folder") return folder();
    return which;
}

} // namespace

TEST_P(Unplayable, GivesStateSeventeenFromAnEngineThreadThenOne)
{
    const std::string url = unplayable(GetParam());
    EXPECT_EQ(ZrParser::read_meta(url.c_str()), "");
    EXPECT_THROW(ZrParser::read_meta_ex(url.c_str()), std::exception);

    Session s;
    s.play(url);
    ASSERT_TRUE(s.waitState(1, milliseconds(5000)));
    s.destroy();
    ASSERT_TRUE(allEnginesReaped(milliseconds(3000)));
    EXPECT_EQ(s.callsAfterDestroy(), 0);
    const std::vector<StateReport> states = s.states();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].state, 17);
    EXPECT_FALSE(states[0].onTestThread) << "a blocking box can only answer an engine thread";
    EXPECT_EQ(states[1].state, 1);
    EXPECT_TRUE(s.frames().empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, Unplayable,
                         ::testing::Values("truncated", "random", "random.mp4", "missing", "vendor.zr", "vendor.zr7",
                                           "vendor.qkv", "concat", "subfile", "pipe", "data", "ftp", "rtmp",
                                           "file-host", "empty", "fifo", "folder"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

namespace {

using zr::detail::EngineThread;

std::atomic<unsigned> g_refusedThreads{0};

unsigned bit(EngineThread role)
{
    return 1u << static_cast<unsigned>(role);
}

bool refuseSomeThreads(EngineThread role, std::thread* thread, std::function<void()> body)
{
    if (g_refusedThreads.load() & bit(role))
        return false;
    *thread = std::thread(std::move(body));
    return true;
}

struct RefusedThreads {
    const char* name;
    unsigned refused;
    bool reportedOnTestThread; ///< no thread at all could be had for the report
};

void PrintTo(const RefusedThreads& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedThread : public ::testing::TestWithParam<RefusedThreads> {};

} // namespace

TEST_P(RefusedThread, GivesStateSeventeenThenOneInsteadOfPlaying)
{
    const RefusedThreads c = GetParam();
    g_refusedThreads.store(c.refused);
    const zr::detail::ThreadStarter before = zr::detail::replaceThreadStarter(&refuseSomeThreads);
    Session s;
    s.play(media().mp4);
    const bool ended = s.waitState(1, milliseconds(5000));
    zr::detail::replaceThreadStarter(before);
    ASSERT_TRUE(ended);
    s.destroy();
    ASSERT_TRUE(allEnginesReaped(milliseconds(3000)));
    const std::vector<StateReport> states = s.states();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].state, 17);
    EXPECT_EQ(states[0].onTestThread, c.reportedOnTestThread);
    EXPECT_EQ(states[1].state, 1);
    EXPECT_TRUE(s.frames().empty());
    EXPECT_EQ(s.callsAfterDestroy(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, RefusedThread,
    ::testing::Values(RefusedThreads{"reader", bit(EngineThread::Reader), false},
                      RefusedThreads{"presenter", bit(EngineThread::Presenter), false},
                      RefusedThreads{"sound", bit(EngineThread::Sound), false},
                      RefusedThreads{"every", bit(EngineThread::Reader) | bit(EngineThread::Report), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Source, DestroyWhileStateSeventeenWaitsReturnsAtOnce)
{
    std::promise<void> boxClosed;
    std::shared_future<void> closed = boxClosed.get_future().share();
    std::atomic<bool> boxReturned{false};
    Session s;
    s.onCannotOpen = [closed, &boxReturned] { // the user reads the box
        closed.wait_for(std::chrono::seconds(10));
        boxReturned.store(true);
    };
    s.play(media().random);
    ASSERT_TRUE(s.waitState(17, milliseconds(5000)));
    s.destroy();
    EXPECT_FALSE(boxReturned.load()) << "destroyLater did not wait for the box";
    boxClosed.set_value();
    EXPECT_TRUE(allEnginesReaped(milliseconds(3000)));
    EXPECT_EQ(s.callsAfterDestroy(), 0) << "no end report after destroyLater";
    EXPECT_EQ(s.states().size(), 1u);
}

TEST(Source, FileUrlsAndRelativePathsPlay)
{
    const std::string spaced = copyAs(media().mp4, "a lesson #1.mp4");
    std::string encoded = "file://";
    for (char c : spaced)
        encoded += c == ' ' ? std::string("%20") : c == '#' ? std::string("%23") : std::string(1, c);
    for (const std::string& url : {encoded, "file:" + media().mp4, "FILE:" + media().mp4}) {
        SCOPED_TRACE(url);
        EXPECT_NE(ZrParser::read_meta(url.c_str()), "");
        Session s;
        s.play(url);
        ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
        EXPECT_EQ(s.frames().front().index, 0);
    }
}

TEST(Source, MetaTextDescribesTheDecodableStreams)
{
    const std::string meta = ZrParser::read_meta(media().mp4.c_str());
    EXPECT_NE(meta.find("\"format\":\"mov,mp4,m4a,3gp,3g2,mj2\""), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"seekable\":true"), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"codec\":\"h264\",\"width\":160,\"height\":120"), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"codec\":\"aac\",\"sample_rate\":44100,\"channels\":2"), std::string::npos) << meta;
    const auto at = meta.find("\"duration\":");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stoll(meta.substr(at + 11)), 2000, 60);

    const std::string audioOnly = ZrParser::read_meta(media().audioOnly.c_str());
    EXPECT_NE(audioOnly.find("\"video\":[]"), std::string::npos) << audioOnly;
    EXPECT_NE(ZrParser::read_meta(media().avi.c_str()).find("\"codec\":\"mpeg4\""), std::string::npos);
    EXPECT_NE(ZrParser::read_meta(media().mkv.c_str()).find("\"format\":\"matroska,webm\""), std::string::npos);
}

TEST(Source, ErrorTextsAndLogsCarryNoQuery)
{
    const std::string url = "concat:x?token=SECRET";
    try {
        ZrParser::read_meta_ex(url.c_str());
        FAIL() << "refused source was read";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos) << e.what();
    }
    EXPECT_EQ(zr::detail::redactUrls("open 'https://user:pw@host/a/b.mp4?sig=SECRET&e=1' failed"),
              "open 'https://host/a/b.mp4' failed");
    EXPECT_EQ(zr::detail::redactUrls("http://h/p#frag x"), "http://h/p x");
}

TEST(Source, PolicyTable)
{
    using zr::detail::Source;
    struct Case {
        const char* url;
        Source::Kind kind;
        const char* ffmpeg;
    };
    const Case cases[] = {
        {"/media/a.mp4", Source::Kind::Local, "file:/media/a.mp4"},
        {"file:///media/a%20b.mp4", Source::Kind::Local, "file:/media/a b.mp4"},
        {"file://localhost/media/a.mp4", Source::Kind::Local, "file:/media/a.mp4"},
        {"file:/media/a.mp4", Source::Kind::Local, "file:/media/a.mp4"},
        {"HTTP://h/a.mp4?x=1", Source::Kind::Network, "http://h/a.mp4?x=1"},
        {"Https://h/A.mp4", Source::Kind::Network, "https://h/A.mp4"},
        {"https://h/a.mp4", Source::Kind::Network, "https://h/a.mp4"},
        {"https://h/a.qkv?x=1", Source::Kind::Refused, ""},
        {"/media/a.Zr9", Source::Kind::Refused, ""},
        {"/media/a.zr10", Source::Kind::Local, "file:/media/a.zr10"},
        {"tcp://h:1", Source::Kind::Refused, ""},
        {"crypto:/media/a.mp4", Source::Kind::Refused, ""},
        {"file://other/media/a.mp4", Source::Kind::Refused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const Source s = Source::classify(c.url);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.ffmpegUrl, c.ffmpeg);
    }
}
