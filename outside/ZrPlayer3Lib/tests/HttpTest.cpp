// Playing over HTTP from the loopback file server: play, seek, faults, a stalled server.
#include "EngineHarness.h"
#include "FileServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace zr::test;
using zr::ZrParser;
using zr::ZrPlayer;
using zr::fixtures::FileServer;

namespace {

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
