// Sound and clock: the steady clock without sound, speed with atempo, volume and mute, the
// format the output obtained.
#include "EngineHarness.h"
#include "audio/AudioDecoder.h"
#include "audio/AudioRing.h"
#include "player/Clock.h"
#include "reader/PacketQueue.h"
#include "source/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace zr::test;
using zr::ZrPlayer;
using zr::fixtures::ClipSpec;

namespace {

/// How many pulled blocks carried sound: what the engine played, whatever the pace of the output.
int soundBlocks(const std::vector<double>& rms)
{
    int n = 0;
    for (double r : rms)
        n += r > 1000;
    return n;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The sound path of a play without the engine: every packet of `file`'s sound queued, decoded
/// on a thread of its own into a ring that the test pulls as an output would.
struct SoundPath {
    static constexpr int kDeviceBytes = 8192; ///< what the output keeps queued: the latency

    SoundPath(const std::string& file, int channels, int rate)
    {
        const int index = queueStream(file, false, &input, &queue);
        if (index < 0)
            throw std::runtime_error("no sound in " + file);
        clock.reset(0);
        ring.configure(channels, rate, kDeviceBytes, &clock, &paused);
        zr::detail::AudioDecoder::Shared shared;
        shared.queue = &queue;
        shared.ring = &ring;
        shared.abort = &abort;
        shared.ratePercent = &ratePercent;
        shared.decodedFrames = &decodedFrames;
        const AVStream* stream = input.context()->streams[index];
        decoder = std::make_unique<zr::detail::AudioDecoder>(zr::detail::openDecoder(stream, 1), stream, shared);
        decoding = std::thread([this] { decoder->run(); });
    }

    ~SoundPath()
    {
        abort.store(true);
        queue.abort();
        ring.abort();
        decoding.join();
    }

    zr::detail::Input input;
    zr::detail::PacketQueue queue;
    zr::detail::Clock clock;
    std::atomic<bool> paused{false};
    std::atomic<bool> abort{false};
    std::atomic<int> ratePercent{100};
    std::atomic<long long> decodedFrames{0};
    zr::detail::AudioRing ring;
    std::unique_ptr<zr::detail::AudioDecoder> decoder;
    std::thread decoding;
};

} // namespace

// Without sound the clock is a steady one: the clip never plays faster than in real time and
// its pictures reach the end (how close to real time it keeps, and how many frames a loaded
// machine drops, are figures of the benchmark).
TEST(Sound, WithoutSoundOutputTheSteadyClockPlaysInRealTime)
{
    for (Session::Sound sound : {Session::Sound::None, Session::Sound::Refused}) {
        Session s(sound);
        s.play(media().mp4);
        ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
        const auto first = Clock::now();
        ASSERT_TRUE(s.waitState(1, milliseconds(8000)));
        EXPECT_GE(secondsSince(first), 1.9);
        EXPECT_EQ(s.frames().front().index, 0);
        EXPECT_EQ(s.frames().back().index, 49);
    }
}

TEST(Sound, AudioOnlyWithoutSoundOutputEndsInRealTimeWithoutAnError)
{
    Session s(Session::Sound::Refused);
    const auto start = Clock::now();
    s.play(media().audioOnly);
    ASSERT_TRUE(s.waitState(1, milliseconds(6000)));
    EXPECT_GE(secondsSince(start), 1.9);
    EXPECT_EQ(stateCount(s, 17), 0);
    EXPECT_EQ(s.progress().back().position, s.progress().back().duration);
}

struct SpeedCase {
    int step;      ///< speed(step): rate 1 + step / 100
    double blocks; ///< a 2 s clip gives 2 / rate seconds of sound: blocks of 1024 frames at 44100 Hz
};

void PrintTo(const SpeedCase& c, std::ostream* out)
{
    *out << "speed " << c.step;
}

class Speed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(Speed, PlaysTheClipInItsDurationOverTheRateWithSound)
{
    const SpeedCase c = GetParam();
    Session s;
    s.play(media().mp4);
    s.player()->speed(c.step);
    ASSERT_TRUE(s.waitState(1, milliseconds(8000)));
    EXPECT_EQ(s.frames().size(), 50u) << "no frame dropped";
    const std::vector<double> rms = s.blockRms();
    EXPECT_NEAR(soundBlocks(rms), c.blocks, 3.0) << "the sound lasts the clip's duration over the rate";
    EXPECT_GT(meanRms(rms, 10, 30), 5000) << "sound plays at this speed (atempo)";
    EXPECT_NEAR(meanRms(s.blockFrequency(), 10, 30), 440.0, 30.0) << "the pitch is kept";
}

INSTANTIATE_TEST_SUITE_P(Rates, Speed,
                         ::testing::Values(SpeedCase{0, 2.0 * 44100 / 1024}, SpeedCase{100, 1.0 * 44100 / 1024},
                                           SpeedCase{-20, 2.5 * 44100 / 1024}, SpeedCase{50, 2.0 / 1.5 * 44100 / 1024}));

TEST(Sound, VolumeFiftyHalvesTheRmsAndMuteGivesZeros)
{
    ZrPlayer::S_setVolume(100);
    ZrPlayer::S_muteSound(false);
    Session s;
    s.play(media().mp4);
    auto pulledAtLeast = [&](std::size_t n) {
        return s.waitFor([&] { return s.blockRms().size() >= n; }, milliseconds(5000));
    };
    ASSERT_TRUE(pulledAtLeast(25));
    const std::size_t full = s.blockRms().size();
    s.player()->setVolume(50, 100);
    ASSERT_TRUE(pulledAtLeast(full + 20));
    const std::size_t half = s.blockRms().size();
    s.player()->muteSound(true, 100);
    EXPECT_TRUE(s.player()->isMutedSound());
    ASSERT_TRUE(pulledAtLeast(half + 15));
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
    ASSERT_TRUE(s.waitState(1, milliseconds(6000)));
    const std::vector<double> rms = s.blockRms();
    EXPECT_GT(meanRms(rms, 10, 30), 8000) << "mono 48 kHz blocks carry the tone";
    EXPECT_NEAR(soundBlocks(rms), 2.0 * 48000 / 2048, 3.0) << "2 s of mono 48 kHz in blocks of 2048 frames";
    EXPECT_NEAR(meanRms(s.blockFrequency(), 10, 30), 440.0, 30.0) << "resampled, not just relabelled";
}

TEST(Sound, SpeedChangesDuringPlayDropNoFrame)
{
    ClipSpec spec;
    spec.seconds = 4.0;
    Session s;
    s.play(clip("four-seconds.mp4", spec));
    std::size_t at = 10;
    for (int step : {50, 100, -20, 0, 100}) {
        ASSERT_TRUE(s.waitFrames(at, milliseconds(5000)));
        s.player()->speed(step);
        at += 15;
    }
    ASSERT_TRUE(s.waitState(1, milliseconds(10000)));
    const std::vector<DrawnFrame> frames = s.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().index, 0);
    EXPECT_EQ(frames.back().index, 99);
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].index, frames[i - 1].index + 1) << "at frame " << i;
}

// The sound path without a device: the test pulls the ring block by block as an output would and
// reads the master clock after each pull. Whatever the speed does, the clock moves on by the
// media of one block heard at its tempo: never back, never skipping what a tempo filter held
// (a filter's output is rounded to its fragments, so a switch may leave a small step forward).
TEST(Sound, TheClockStaysContinuousAcrossSpeedChanges)
{
    ClipSpec spec;
    spec.seconds = 6.0;
    spec.video = false;
    constexpr int kRate = 44100;
    constexpr int kBlockFrames = 1024;
    constexpr double kBlock = static_cast<double>(kBlockFrames) / kRate;
    constexpr double kFragmentStep = 0.015;
    SoundPath path(clip("six-seconds-sound.mp4", spec), 2, kRate);
    zr::detail::AudioRing& ring = path.ring;
    zr::detail::Clock& clock = path.clock;

    const struct {
        int pull;
        int percent;
    } changes[] = {{10, 150}, {30, 200}, {50, 80}, {70, 100}, {90, 200}};
    std::vector<unsigned char> block(4 * kBlockFrames);
    double last = -1;
    std::string steps;
    for (int pull = 0; pull < 110; ++pull) {
        for (const auto& change : changes)
            if (change.pull == pull)
                path.ratePercent.store(change.percent);
        ASSERT_TRUE(ring.waitQueued(kBlockFrames, milliseconds(5000))) << "at pull " << pull;
        ring.fill(block.data(), static_cast<int>(block.size()));
        if (!clock.running())
            continue; // the output still plays what it held before the first sound
        const double now = clock.get();
        if (last >= 0) {
            const double step = now - last;
            steps += std::to_string(std::lround(step * 1000)) + " ";
            EXPECT_GE(step, 0.8 * kBlock - 0.001) << "at pull " << pull;
            EXPECT_LE(step, 2.0 * kBlock + kFragmentStep) << "at pull " << pull;
        }
        last = now;
    }
    EXPECT_GT(clock.speed(), 1.9) << "the last change was heard; steps (ms): " << steps;
}

// The output plays what it held before the first sound of a start or a seek for one device
// buffer: the clock waits at the position until that sound is heard, never before it.
TEST(Sound, TheClockNeverStandsBeforeTheStartWhileTheFirstSoundIsQueued)
{
    constexpr int kRate = 44100;
    constexpr int kBlockFrames = 1024;
    constexpr double kStart = 1.0;
    zr::detail::Clock clock;
    clock.reset(kStart);
    std::atomic<bool> paused{false};
    zr::detail::AudioRing ring;
    ring.configure(2, kRate, 8 * kBlockFrames, &clock, &paused); // two blocks of latency
    const std::vector<int16_t> sound(2 * 4 * kBlockFrames, 1000);
    ASSERT_TRUE(ring.write(sound.data(), 4 * kBlockFrames, kStart, 1.0, 0));
    std::vector<unsigned char> block(4 * kBlockFrames);
    for (int pull = 0; pull < 3; ++pull) {
        ring.fill(block.data(), static_cast<int>(block.size()));
        EXPECT_GE(clock.get(), kStart) << "after pull " << pull;
    }
    EXPECT_TRUE(clock.running());
}

// The resampler keeps back the end of each frame until the next one comes: the sound that comes
// out first is of the frame before, and is heard at that frame's time.
TEST(Sound, ResampledSoundIsHeardAtItsDecodedFramesTimes)
{
    ClipSpec spec;
    spec.video = false;
    spec.seconds = 1.0;
    spec.flashAt = 0.5;
    const std::string file = clip("beep.mp4", spec); // timed to the sample
    const double decoded = firstLoudSoundTime(file);
    ASSERT_FALSE(std::isnan(decoded));
    constexpr int kRate = 48000;
    constexpr int kBlockFrames = 2048; // 4096 bytes of mono
    SoundPath path(file, 1, kRate);
    std::vector<short> block(kBlockFrames);
    std::vector<PulledBlock> pulled;
    double heard = std::nan("");
    while (std::isnan(heard) && pulled.size() < 100) {
        ASSERT_TRUE(path.ring.waitQueued(kBlockFrames, milliseconds(5000)));
        path.ring.fill(reinterpret_cast<unsigned char*>(block.data()), 2 * kBlockFrames);
        const double clock = path.clock.get();
        pulled.push_back(noteBlock(block.data(), kBlockFrames, 1, kRate));
        pulled.back().clock = clock;
        heard = firstLoudHeardAt(pulled, kBlockFrames, SoundPath::kDeviceBytes / 2, kRate);
    }
    EXPECT_NEAR(heard, decoded, 0.0001);
}
