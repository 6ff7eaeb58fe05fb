/*
 * Checks how play positions are saved, read back and formatted. Most tests go through
 * save_play_time and load_play_time and compare the result with the raw "position|duration" text,
 * in milliseconds, under the PLAY_TIME/ keys of the manager's config. The tests share that config
 * and do not clear it, so a new test needs a URL of its own or must overwrite the entry it reads.
 */
#include "Config.h"
#include "Mgr.h"
#include "PlayTime.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

class PlayTime : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The manager is global to the process, so one that already exists is kept.
        if (!g_mgr)
            g_mgr = new share::Mgr("ZrPlayer");
    }

    static std::pair<int, int> loaded(const QString& url)
    {
        // Both start at 0 so that a -1 in the result must have been written by load_play_time.
        int position = 0;
        int duration = 0;
        load_play_time(url, &position, &duration);
        return {position, duration};
    }

    static void store(const QString& url, const QString& text)
    {
        // Writes the raw text past save_play_time, which lets a test plant entries that the saver
        // would not produce.
        g_mgr->config->setValue(("PLAY_TIME/" + url).toUtf8().constData(), text);
    }
};

} // namespace

TEST_F(PlayTime, PositionIsStoredWithItsDurationAndComesBack)
{
    const QString lesson = "/home/me/lessons/c1/intro.mp4";
    save_play_time(lesson, 95000, 600000);
    EXPECT_EQ(g_mgr->config->value(("PLAY_TIME/" + lesson).toUtf8().constData()).toString(), "95000|600000");
    EXPECT_EQ(loaded(lesson), std::make_pair(95000, 600000));

    // A second QSettings on the same path shows that the value can be read outside the config
    // object too.
    QSettings ini(g_mgr->config->path(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("PLAY_TIME/" + lesson).toString(), "95000|600000");
}

TEST_F(PlayTime, SignedUrlsOfOneLessonShareTheirEntry)
{
    // The two URLs differ only after the question mark, so the query cannot be part of the key.
    save_play_time("https://media.example/l/1.mp4?expires=1&sig=a", 42000, 100000);
    EXPECT_EQ(loaded("https://media.example/l/1.mp4?expires=2&sig=b"), std::make_pair(42000, 100000));
}

TEST_F(PlayTime, LastThreeSecondsCountAsFinished)
{
    // 597000 leaves exactly 3000 ms of 600000 and is stored as 0; 596999 leaves 3001 and is kept.
    const struct {
        int position;
        int stored;
    } cases[] = {{597500, 0}, {597000, 0}, {596999, 596999}, {0, 0}};
    for (const auto& c : cases) {
        save_play_time("/lessons/ten-minutes.mp4", c.position, 600000);
        EXPECT_EQ(loaded("/lessons/ten-minutes.mp4"), std::make_pair(c.stored, 600000)) << c.position;
    }
    // The whole lesson is shorter than three seconds, so even 1000 of 2500 counts as finished.
    save_play_time("/lessons/short.mp4", 1000, 2500);
    EXPECT_EQ(loaded("/lessons/short.mp4").first, 0);
}

TEST_F(PlayTime, LiveStreamsKeepNothing)
{
    for (const char* url : {"rtp://224.0.0.1:5000", "udp://host:1", "rtmp://host/live"}) {
        save_play_time(url, 5000, 60000);
        EXPECT_FALSE(g_mgr->config->contains(("PLAY_TIME/" + QString(url)).toUtf8().constData())) << url;
        EXPECT_EQ(loaded(url), std::make_pair(-1, -1)) << url;
    }
    // The upper-case scheme is not taken for a live stream: the comparison respects case.
    save_play_time("RTMP://host/recorded", 5000, 60000);
    EXPECT_EQ(loaded("RTMP://host/recorded"), std::make_pair(5000, 60000));
}

TEST_F(PlayTime, MalformedEntriesReadAsFarAsTheyGo)
{
    store("/lessons/text", "abc");
    store("/lessons/three", "1|2|3");
    store("/lessons/number", "1500");
    EXPECT_EQ(loaded("/lessons/text"), std::make_pair(0, -1));
    EXPECT_EQ(loaded("/lessons/three"), std::make_pair(0, -1));
    EXPECT_EQ(loaded("/lessons/number"), std::make_pair(1500, -1));
    EXPECT_EQ(loaded("/lessons/never-played"), std::make_pair(-1, -1));
}

TEST_F(PlayTime, EngineStartsAtTheStoredPositionInMicroseconds)
{
    store("/lessons/resume", "95000|600000");
    store("/lessons/start", "0|600000");
    // 95000 ms times 1000 gives 95000000. A stored 0 stays 0, distinct from the -1 of a URL
    // without an entry.
    EXPECT_EQ(resume_start_us("/lessons/resume"), 95000000LL);
    EXPECT_EQ(resume_start_us("/lessons/start"), 0);
    EXPECT_EQ(resume_start_us("/lessons/none"), -1);
}

TEST(FormatPlayTime, MinutesAndSecondsThenHours)
{
    // Part seconds are cut off, not rounded: 3599999 ms still reads 59:59. The hours appear from
    // 3600000 on.
    const struct {
        int milliseconds;
        const char* text;
    } cases[] = {{0, "00:00"}, {65000, "01:05"}, {3599999, "59:59"}, {3600000, "01:00:00"}, {3725000, "01:02:05"}};
    for (const auto& c : cases)
        EXPECT_EQ(format_play_time(c.milliseconds), c.text);
}
