// Playing over HTTP from the loopback file server: play, seek, faults, a stalled server.
#include "EngineHarness.h"
#include "FileServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace zr::test;
using zr::ZrParser;
using zr::ZrPlayer;
using zr::fixtures::FileServer;

namespace {

std::size_t fileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<std::size_t>(in.tellg());
}

std::vector<int> stateNumbers(Session& s)
{
    std::vector<int> numbers;
    for (const StateReport& report : s.states())
        numbers.push_back(report.state);
    return numbers;
}

/// Each progress report lies at most a frame (40 ms) and a loaded machine's delay past the
/// picture drawn when it came: a clock running on without data would leave the picture behind.
void expectNoReportAheadOfThePicture(const std::vector<Progress>& reports, const std::vector<DrawnFrame>& frames)
{
    for (const Progress& report : reports) {
        if (report.framesShown == 0 || report.framesShown > frames.size())
            continue;
        EXPECT_LE(report.position, frames[report.framesShown - 1].ptsMs + 40 + 500)
            << "report " << report.call << " after " << report.framesShown << " pictures";
    }
}

/// The source deadline for one test.
class ScopedDeadline final {
public:
    explicit ScopedDeadline(const char* milliseconds) { setenv("ZR_ENGINE_SOURCE_DEADLINE_MS", milliseconds, 1); }
    ~ScopedDeadline() { unsetenv("ZR_ENGINE_SOURCE_DEADLINE_MS"); }
    ScopedDeadline(const ScopedDeadline&) = delete;
    ScopedDeadline& operator=(const ScopedDeadline&) = delete;
};

class Http : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GT(server.start(), 0); }
    FileServer server{media().folder};
};

} // namespace

TEST_F(Http, PlaysToTheEndWithRangeRequests)
{
    const std::string url = server.url("clip.mp4") + "?sig=abc&expires=1";
    EXPECT_NE(ZrParser::read_meta(url.c_str()), "");
    Session s;
    s.play(url);
    ASSERT_TRUE(s.waitState(1, milliseconds(8000)));
    // How many frames a loaded machine drops is the benchmark's to measure; here the first and
    // the last are shown.
    const std::vector<DrawnFrame> frames = s.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().index, 0);
    EXPECT_EQ(frames.back().index, 49);
    EXPECT_EQ(s.progress().back().position, s.progress().back().duration);
    EXPECT_GT(server.rangeRequests(), 0) << "the index at the end was fetched with a Range request";
}

TEST_F(Http, SeeksToTheFrameAtTheTarget)
{
    Session s;
    s.play(server.url("clip.mkv"));
    ASSERT_TRUE(s.waitFrames(3, milliseconds(3000)));
    s.player()->pause();
    ASSERT_TRUE(s.waitMoreProgress(2, milliseconds(3000)));
    const std::size_t before = s.frames().size();
    s.player()->seek(1500, 2000);
    ASSERT_TRUE(s.waitFrames(before + 1, milliseconds(3000)));
    EXPECT_EQ(s.frames().back().index, 37);
}

TEST_F(Http, SchemesInAnyLetterCasePlay)
{
    for (const char* scheme : {"HTTP", "Http"}) {
        const std::string url = scheme + server.url("clip.mp4").substr(4);
        Session s;
        s.play(url);
        EXPECT_TRUE(s.waitFrames(1, milliseconds(5000))) << url;
        EXPECT_TRUE(s.states().empty()) << url;
    }
}

TEST_F(Http, NotFoundGivesSeventeenThenOne)
{
    server.setNotFound("clip.mp4");
    const std::string url = server.url("clip.mp4");
    EXPECT_EQ(ZrParser::read_meta(url.c_str()), "");
    Session s;
    s.play(url);
    ASSERT_TRUE(s.waitState(1, milliseconds(5000)));
    ASSERT_EQ(s.states().size(), 2u);
    EXPECT_EQ(s.states()[0].state, 17);
}

TEST_F(Http, TlsToAPlainServerIsRefused)
{
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/clip.mp4";
    EXPECT_THROW(ZrParser::read_meta_ex(url.c_str()), std::exception);
    Session s;
    s.play(url);
    ASSERT_TRUE(s.waitState(1, milliseconds(5000)));
    EXPECT_EQ(s.states()[0].state, 17);
}

TEST(Https, AServerWhoseCertificateIsNotTrustedIsRefused)
{
    const std::string cert = tempFolder() + "/cert.pem";
    const std::string key = tempFolder() + "/key.pem";
    std::string error;
    ASSERT_TRUE(zr::fixtures::writeSelfSignedCertificate(cert, key, &error)) << error;
    FileServer tls(media().folder, cert, key);
    ASSERT_GT(tls.start(), 0);
    const std::string url = tls.url("clip.mp4") + "?sig=1";
    EXPECT_EQ(url.rfind("https://", 0), 0u);
    EXPECT_THROW(ZrParser::read_meta_ex(url.c_str()), std::exception) << "a certificate nobody vouches for";
    Session s;
    s.play(url);
    ASSERT_TRUE(s.waitState(1, milliseconds(5000)));
    EXPECT_EQ(s.states()[0].state, 17);
    EXPECT_NE(s.states()[0].text.find("certificate is not trusted"), std::string::npos) << s.states()[0].text;

    // The same server, its certificate trusted: it plays (so the refusal was the verification).
    setenv("ZR_ENGINE_CA_FILE", cert.c_str(), 1);
    const std::string meta = ZrParser::read_meta(url.c_str());
    Session trusted;
    trusted.play(url);
    const bool framesCame = trusted.waitFrames(1, milliseconds(5000));
    unsetenv("ZR_ENGINE_CA_FILE");
    EXPECT_NE(meta, "");
    EXPECT_TRUE(framesCame);
}

TEST_F(Http, AStalledServerDoesNotHangDestroy)
{
    server.setStallAfter("clip.mkv", 20000); // part of the first second, then silence
    Session s;
    s.play(server.url("clip.mkv"));
    ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
    ASSERT_TRUE(server.waitForStall(milliseconds(3000))); // the reader now waits on the socket
    s.destroy();
    EXPECT_TRUE(allEnginesReaped(milliseconds(2000))) << "the interrupt callback ended the read, not its timeout";
    EXPECT_EQ(s.callsAfterDestroy(), 0);
}

TEST_F(Http, AStallDuringOpenDoesNotHangDestroy)
{
    server.setStallAfter("clip.mp4", 100);
    Session s;
    s.play(server.url("clip.mp4"));
    ASSERT_TRUE(server.waitForStall(milliseconds(3000)));
    s.destroy();
    EXPECT_TRUE(allEnginesReaped(milliseconds(2000)));
    EXPECT_TRUE(s.states().empty());
}

// A source slower than the play: the clock waits for the data (state 5, then 0 once enough has
// come), so no report runs ahead of the picture shown, and the play goes on to its end.
TEST_F(Http, ASlowSourceHoldsTheClockUntilEnoughHasCome)
{
    const std::size_t bytes = fileSize(media().mkv);
    server.setTrickle("clip.mkv", bytes / 60, milliseconds(100)); // a third of the clip's pace
    Session s;
    s.play(server.url("clip.mkv"));
    ASSERT_TRUE(s.waitState(1, milliseconds(60000)));
    const std::vector<int> states = stateNumbers(s);
    const auto waiting = std::find(states.begin(), states.end(), 5);
    ASSERT_NE(waiting, states.end()) << "the play waited for data";
    EXPECT_NE(std::find(waiting, states.end(), 0), states.end()) << "and went on";
    EXPECT_EQ(states.back(), 1);
    const std::vector<DrawnFrame> frames = s.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().index, 49);
    expectNoReportAheadOfThePicture(s.progress(), frames);
}

// A source that stops sending: the clock stands, and once nothing usable came within the
// source deadline the play ends with 17 and a text that says so, then 1.
TEST_F(Http, AStalledSourceEndsOnceTheDeadlinePasses)
{
    const ScopedDeadline deadline("1500");
    server.setStallAfter("clip.mkv", fileSize(media().mkv) / 2);
    Session s;
    s.play(server.url("clip.mkv"));
    ASSERT_TRUE(s.waitState(1, milliseconds(20000)));
    const std::vector<StateReport> states = s.states();
    const auto failed = std::find_if(states.begin(), states.end(), [](const StateReport& r) { return r.state == 17; });
    ASSERT_NE(failed, states.end());
    EXPECT_NE(failed->text.find("too slow"), std::string::npos) << failed->text;
    EXPECT_EQ(states.back().state, 1);
    EXPECT_FALSE(s.frames().empty());
    expectNoReportAheadOfThePicture(s.progress(), s.frames());
}

// Two bytes a second never open: the open ends at the deadline, as a silence would.
TEST_F(Http, ATrickleThatNeverOpensEndsAtTheDeadline)
{
    const ScopedDeadline deadline("1500");
    server.setTrickle("clip.mp4", 2, milliseconds(1000));
    Session s;
    s.play(server.url("clip.mp4"));
    ASSERT_TRUE(s.waitState(1, milliseconds(20000)));
    const std::vector<StateReport> states = s.states();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].state, 17);
    EXPECT_NE(states[0].text.find("too slow"), std::string::npos) << states[0].text;
    EXPECT_TRUE(s.frames().empty());
}

TEST_F(Http, TheLogNeverCarriesTheQuery)
{
    const std::string logPath = tempFolder() + "/engine.log";
    FILE* log = std::fopen(logPath.c_str(), "w");
    ASSERT_NE(log, nullptr);
    ZrPlayer::logOpen(log);
    server.setNotFound("clip.avi");
    {
        Session s;
        s.play(server.url("clip.avi") + "?token=SECRET");
        ASSERT_TRUE(s.waitState(1, milliseconds(5000)));
    }
    std::string error;
    try {
        ZrParser::read_meta_ex((server.url("clip.avi") + "?token=SECRET").c_str());
    } catch (const std::exception& e) {
        error = e.what();
    }
    ZrPlayer::logOpen(stderr);
    std::fclose(log);
    EXPECT_NE(error, "") << "a missing file is an error";
    EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
    std::ifstream in(logPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("state 17"), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
}
