// Sound and clock: the steady clock without sound, speed with atempo, volume and mute, the
// format the output obtained.
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace zr::test;
using zr::ZrPlayer;

TEST(Sound, WithoutSoundOutputTheSteadyClockPlaysInRealTime)
{
    for (Session::Sound sound : {Session::Sound::None, Session::Sound::Refused}) {
        Session s(sound);
        s.play(media().mp4);
        ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
        const auto first = Clock::now();
        ASSERT_TRUE(s.waitState(1, milliseconds(8000)));
        const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
        EXPECT_NEAR(seconds, 2.0, 0.4);
        EXPECT_GE(s.frames().size(), 45u);
    }
}


TEST(Sound, AudioOnlyWithoutSoundOutputEndsInRealTimeWithoutAnError)
{
    Session s(Session::Sound::Refused);
    const auto start = Clock::now();
    s.play(media().audioOnly);
    ASSERT_TRUE(s.waitState(1, milliseconds(6000)));
    EXPECT_NEAR(std::chrono::duration<double>(Clock::now() - start).count(), 2.0, 0.5);
    EXPECT_EQ(stateCount(s, 17), 0);
    EXPECT_EQ(s.progress().back().position, s.progress().back().duration);
}


struct SpeedCase {
    int step;       ///< speed(step): rate 1 + step / 100
    double seconds; ///< a 2 s clip plays in 2 / rate
};

class Speed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(Speed, PlaysTheClipInItsDurationOverTheRateWithSound)
{
    const SpeedCase c = GetParam();
    Session s;
    s.play(media().mp4);
    s.player()->speed(c.step);
    ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
    const auto first = Clock::now();
    ASSERT_TRUE(s.waitState(1, milliseconds(6000)));
    const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
    EXPECT_NEAR(seconds, c.seconds, 0.3);
    EXPECT_GE(s.frames().size(), 45u) << "no frames dropped";
    const std::vector<double> rms = s.blockRms();
    EXPECT_GT(meanRms(rms, 10, 30), 5000) << "sound plays at this speed (atempo)";
    EXPECT_NEAR(meanRms(s.blockFrequency(), 10, 30), 440.0, 30.0) << "the pitch is kept";
}

INSTANTIATE_TEST_SUITE_P(Rates, Speed, ::testing::Values(SpeedCase{100, 1.0}, SpeedCase{-20, 2.5}, SpeedCase{50, 1.333}));
TEST(Sound, VolumeFiftyHalvesTheRmsAndMuteGivesZeros)
{
    ZrPlayer::S_setVolume(100);
    ZrPlayer::S_muteSound(false);
    Session s;
    s.play(media().mp4);
    ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
    std::this_thread::sleep_for(milliseconds(600));
    const std::size_t full = s.blockRms().size();
    s.player()->setVolume(50, 100);
    std::this_thread::sleep_for(milliseconds(500));
    const std::size_t half = s.blockRms().size();
    s.player()->muteSound(true, 100);
    EXPECT_TRUE(s.player()->isMutedSound());
    std::this_thread::sleep_for(milliseconds(400));
    const std::vector<double> rms = s.blockRms();
    ZrPlayer::S_muteSound(false);
    ZrPlayer::S_setVolume(100);

    const double loud = meanRms(rms, full - 12, full - 2);
    const double quiet = meanRms(rms, full + 2, half - 2);
    EXPECT_GT(loud, 8000) << "a 0.5 full-scale sine has an RMS near 11585";
    EXPECT_NEAR(quiet / loud, 0.5, 0.05);
    EXPECT_EQ(meanRms(rms, half + 1, rms.size()), 0.0);
}


TEST(Sound, SoundFollowsTheFormatTheOutputObtained)
{
    Session s(Session::Sound::Mono48k);
    s.play(media().audioOnly);
    const auto start = Clock::now();
    ASSERT_TRUE(s.waitState(1, milliseconds(6000)));
    EXPECT_NEAR(std::chrono::duration<double>(Clock::now() - start).count(), 2.0, 0.5);
    const std::vector<double> rms = s.blockRms();
    EXPECT_GT(meanRms(rms, 10, 30), 8000) << "mono 48 kHz blocks carry the tone";
}

