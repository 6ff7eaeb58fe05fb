/*
 * Runs the audio output against null, file-backed and failing devices and checks the formats,
 * bytes, thread counts and return times that result. A fake engine supplies a counting ramp
 * through the pull callback, so a recording can be compared byte for byte with the same ramp
 * generated afterwards. The device is chosen through an environment variable, which is set before
 * the output or the ring is opened. Pulls arrive on another thread, so tests wait on the engine's
 * atomic counter before they stop, close or read a recording.
 */
#include "CWaveOut.h"
#include "win_audioimpl.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

// Bytes per pull: 1024 stereo 16-bit frames, about 23 ms at 44100 Hz.
constexpr int kBlock = 4096;
constexpr int kRingBlocks = 5;

std::string testFile(const std::string& name)
{
    return TestEnvironment::root().toStdString() + "/" + name;
}

// The path goes in unescaped, so it must not contain a comma, which separates the arguments.
std::string fileDevice(const std::string& path, const char* format = "raw")
{
    return "file:FILE=" + path + ",FORMAT=" + format;
}

// The setting is process-wide and stays after the test, so a test that opens a device names its
// own first; the 1 overwrites an earlier value.
void useDevice(const std::string& name)
{
    setenv("ZR_AUDIO_DEVICE", name.c_str(), 1);
}

// A missing file also gives an empty result, so emptiness alone does not show that the file
// exists.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 16-bit little-endian samples counting up from 0, the first `bytes` bytes of them.
Bytes ramp(std::size_t bytes)
{
    Bytes samples(bytes);
    // Even offsets hold the low byte and odd ones the high byte of sample i / 2: bytes 512 and 513
    // are 0x00 and 0x01, sample 256. Sample numbers wrap after 65536 samples (131072 bytes), just
    // as the 16-bit counter in FakeEngine does.
    for (std::size_t i = 0; i < bytes; ++i)
        samples[i] = static_cast<unsigned char>(i % 2 == 0 ? (i / 2) & 0xff : ((i / 2) >> 8) & 0xff);
    return samples;
}

// Linux lists one entry per thread of the process here, library threads included, so tests compare
// two readings instead of expecting a fixed number.
int threadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

// The condition is tested before the deadline, so one that already holds succeeds whatever the
// limit. A condition that blocks is not interrupted.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A call that hangs cannot be failed and left behind: the test program ends with it.
template <typename Call>
void returnsWithin(std::chrono::milliseconds limit, const char* what, Call call)
{
    // The thread borrows these locals by reference. That holds because the function is left only
    // after the join, or not at all when it aborts.
    std::promise<void> done;
    std::thread caller([&] {
        call();
        done.set_value();
    });
    if (done.get_future().wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not return within %lld ms\n", what, static_cast<long long>(limit.count()));
        std::abort();
    }
    caller.join();
}

// The engine's side: hands out a ramp, block after block, and notes who asked.
class FakeEngine {
public:
    explicit FakeEngine(std::chrono::milliseconds delay = 0ms) : m_delay(delay) {}

    // The callback is a plain function pointer, so the object travels through userdata.
    static void pull(void* user, unsigned char* buffer, int length)
    {
        static_cast<FakeEngine*>(user)->fill(buffer, length);
    }

    int pulls() const { return m_pulls; }
    // Counts distinct thread ids. The id of a finished thread may be reused, so the result can be
    // lower than the number of threads that ever pulled.
    std::size_t pullThreads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads.size();
    }

    // The spec points back to this engine, which must therefore outlive the output that pulls from
    // it.
    zr::AudioSpec wanted()
    {
        zr::AudioSpec spec;
        spec.format = zr::AudioSpec::kFormatS16;
        spec.channels = 1;
        spec.freq = 22050;
        spec.samples = 512;
        spec.size = 1024;
        spec.callback = &FakeEngine::pull;
        spec.userdata = this;
        return spec;
    }

private:
    // The length must be even, since each step writes a whole two-byte sample.
    void fill(unsigned char* buffer, int length)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.insert(std::this_thread::get_id());
        }
        for (int i = 0; i < length; i += 2) {
            buffer[i] = static_cast<unsigned char>(m_next & 0xff);
            buffer[i + 1] = static_cast<unsigned char>(m_next >> 8);
            ++m_next;
        }
        std::this_thread::sleep_for(m_delay);
        // Counted last, after the delay, so a test that sees n pulls knows that n buffers have
        // been filled completely.
        ++m_pulls;
    }

    const std::chrono::milliseconds m_delay;
    // Not guarded by m_mutex, so pulls must not overlap. It runs on across stop and start, which
    // keeps the ramp continuous.
    std::uint16_t m_next = 0;
    std::atomic<int> m_pulls{0};
    std::mutex m_mutex;
    std::set<std::thread::id> m_threads;
};

class AudioOutputTest : public ::testing::Test {
protected:
    int openOn(const std::string& device)
    {
        useDevice(device);
        zr::AudioSpec wanted = engine.wanted();
        return audio.open(&wanted, &obtained);
    }

    bool pullsReach(int count)
    {
        return waitFor([&] { return engine.pulls() >= count; });
    }

    // Declared before audio and so destroyed after it: the callback's userdata stays valid until
    // the output is gone.
    FakeEngine engine;
    zr::AudioSpec obtained;
    zr::WinAudioImpl audio;
};

struct WantedFormat {
    int channels;
    int freq;
    int samples;
    int size;
};

class ObtainedFormatTest : public AudioOutputTest, public ::testing::WithParamInterface<WantedFormat> {};

TEST_P(ObtainedFormatTest, IsTheDevicesFormatWithTheEnginesPullFunction)
{
    useDevice("null");
    zr::AudioSpec wanted = engine.wanted();
    wanted.channels = GetParam().channels;
    wanted.freq = GetParam().freq;
    wanted.samples = GetParam().samples;
    wanted.size = GetParam().size;
    // A marker value that shows whether the field is carried over from the wanted spec.
    wanted.silence = 7;

    ASSERT_EQ(audio.open(&wanted, &obtained), 0);

    // Channels, rate and size stay the same whatever was asked for; 20480 is five blocks of 4096
    // bytes. The other fields come back as they were passed in.
    EXPECT_EQ(obtained.channels, 2);
    EXPECT_EQ(obtained.freq, 44100);
    EXPECT_EQ(obtained.size, 20480);
    EXPECT_EQ(obtained.format, wanted.format);
    EXPECT_EQ(obtained.samples, wanted.samples);
    EXPECT_EQ(obtained.silence, 7);
    EXPECT_EQ(obtained.callback, &FakeEngine::pull);
    EXPECT_EQ(obtained.userdata, &engine);
}

INSTANTIATE_TEST_SUITE_P(Wanted, ObtainedFormatTest,
                         ::testing::Values(WantedFormat{1, 22050, 512, 1024}, WantedFormat{2, 44100, 1024, 4096},
                                           WantedFormat{6, 48000, 4096, 98304}));

TEST_F(AudioOutputTest, DeviceIsOpenedAsStereo16BitAt44100Hz)
{
    const std::string path = testFile("format.wav");
    ASSERT_EQ(openOn(fileDevice(path, "wav")), 0);
    audio.start(0);
    ASSERT_TRUE(pullsReach(2));
    audio.close();

    const Bytes wav = readFile(path);
    ASSERT_GE(wav.size(), 44u);
    // Joins two bytes, low one first. The rate takes two such words: 44100 is 0xAC44, so word(24)
    // holds all of it and word(26) is 0.
    const auto word = [&](std::size_t at) { return wav[at] | wav[at + 1] << 8; };
    EXPECT_EQ(word(22), 2);                               // channels
    EXPECT_EQ(word(24) | word(26) << 16, 44100);          // sample rate
    EXPECT_EQ(word(34), 16);                              // bits per sample
}

// Every block pulled from the engine reaches the device once, in order, also across a
// stop and a new start on the same open device, and close plays out what is queued.
TEST_F(AudioOutputTest, PulledSamplesReachTheDeviceExactlyAndInOrder)
{
    const std::string path = testFile("samples.raw");
    ASSERT_EQ(openOn(fileDevice(path)), 0);
    audio.start(0);
    ASSERT_TRUE(pullsReach(20));
    audio.stop();
    // The next target is relative to this count, so pulls made before the restart cannot satisfy
    // it.
    const int pulledBeforeRestart = engine.pulls();
    audio.start(0);
    ASSERT_TRUE(pullsReach(pulledBeforeRestart + 20));
    EXPECT_EQ(audio.close(), 0);

    const Bytes recorded = readFile(path);
    // Taken after close, when the count is final. At least 40 pulls make 163840 bytes, so the
    // comparison also crosses the point where the ramp wraps.
    const Bytes pulled = ramp(static_cast<std::size_t>(engine.pulls()) * kBlock);
    // Sizes must match first, because std::mismatch reads as far into the second range as the
    // first one reaches.
    ASSERT_EQ(recorded.size(), pulled.size());
    const auto mismatch = std::mismatch(recorded.begin(), recorded.end(), pulled.begin());
    EXPECT_EQ(mismatch.first, recorded.end()) << "first wrong byte at " << mismatch.first - recorded.begin();
}

TEST_F(AudioOutputTest, OnlyStartZeroStartsAndOnlyOnePullThread)
{
    ASSERT_EQ(openOn("null"), 0);
    // Read after open, so a thread started by opening would already be in the baseline.
    const int threadsBefore = threadCount();
    audio.start(1);
    EXPECT_EQ(threadCount(), threadsBefore) << "start(1) started a pull thread";
    EXPECT_EQ(engine.pulls(), 0);

    audio.start(0);
    // A second pull thread would show up in the thread ids counted at the end.
    audio.start(0);
    ASSERT_TRUE(pullsReach(5));
    audio.start(1);
    EXPECT_TRUE(pullsReach(engine.pulls() + 10)) << "start(1) paused the output";
    audio.close();

    EXPECT_EQ(engine.pullThreads(), 1u);
}

TEST_F(AudioOutputTest, CloseWithoutStartOrTwiceReturnsAtOnce)
{
    const std::string path = testFile("unstarted.raw");
    ASSERT_EQ(openOn(fileDevice(path)), 0);
    returnsWithin(3s, "close without start", [&] { EXPECT_EQ(audio.close(), 0); });
    returnsWithin(3s, "second close", [&] { EXPECT_EQ(audio.close(), 0); });
    EXPECT_TRUE(readFile(path).empty());
    EXPECT_EQ(engine.pulls(), 0);
}

TEST(AudioOutputLifetime, NeverOpenedOutputClosesAndIsDestroyed)
{
    // The output is local to the lambda, so its destructor runs under the time limit too.
    returnsWithin(3s, "close and destroy of an unopened output", [] {
        zr::WinAudioImpl audio;
        EXPECT_EQ(audio.close(), 0);
    });
}

struct TroubleCase {
    const char* name;
    std::string device;
    std::chrono::milliseconds pullDelay;
    int openResult;
};

class BoundedStopTest : public ::testing::TestWithParam<TroubleCase> {};

// Stop and close end within a bound and leave no thread behind, whatever the device does;
// the ring keeps pulling past its five blocks, so it never wedges on blocks that do not come back.
TEST_P(BoundedStopTest, StopAndCloseReturnAndLeaveNoThread)
{
    const TroubleCase& trouble = GetParam();
    // Taken before the output exists and compared after its destruction, so a leftover thread
    // raises the second reading.
    const int threadsBefore = threadCount();
    FakeEngine engine(trouble.pullDelay);
    {
        auto audio = std::make_unique<zr::WinAudioImpl>();
        useDevice(trouble.device);
        zr::AudioSpec wanted = engine.wanted();
        zr::AudioSpec obtained;
        // Not an ASSERT: after a failed open the case goes on, since start must still pull from
        // the engine.
        EXPECT_EQ(audio->open(&wanted, &obtained), trouble.openResult);

        audio->start(0);
        // At least 8 pulls, more than five blocks can hold unless some are reused. With 150 ms per
        // pull that takes about 1.2 s, well within the 10 s limit.
        EXPECT_TRUE(waitFor([&] { return engine.pulls() > kRingBlocks + 2; }));
        returnsWithin(3s, "stop", [&] { audio->stop(); });
        audio->start(0);
        EXPECT_TRUE(waitFor([&] { return engine.pulls() > kRingBlocks + 4; }));
        returnsWithin(3s, "close", [&] { EXPECT_EQ(audio->close(), 0); });
        returnsWithin(3s, "destroy", [&] { audio.reset(); });
    }
    EXPECT_EQ(threadCount(), threadsBefore);
}

// The last argument turns the case name into the test name, for which GoogleTest accepts only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Devices, BoundedStopTest,
    ::testing::Values(TroubleCase{"NullDevice", "null", 0ms, 0},
                      TroubleCase{"DeviceThatCannotBeOpened", "zr_no_such_device", 0ms, -1},
                      TroubleCase{"DeviceThatRefusesBlocks", fileDevice("/nonexistent-folder/x.raw"), 0ms, 0},
                      TroubleCase{"SlowPullFunction", "null", 150ms, 0}),
    [](const ::testing::TestParamInfo<TroubleCase>& info) { return std::string(info.param.name); });

// Blocks shorter than the ring's block size, and empty writes, which queue nothing.
TEST(WaveOutRing, WritesUpToOneBlockReachTheDeviceInOrder)
{
    const std::string path = testFile("ring.raw");
    useDevice(fileDevice(path));
    // Eleven non-empty writes pass through five blocks, so blocks must be reused. Each size is a
    // multiple of 4, one stereo 16-bit frame.
    const std::vector<int> sizes{0, 4, kBlock, 100, 0, kBlock - 4, kBlock, kBlock, kBlock, kBlock, kBlock, kBlock, 8};
    std::size_t total = 0;
    for (const int size : sizes)
        total += static_cast<std::size_t>(size);
    const Bytes samples = ramp(total);

    CWaveOut ring(kBlock, kRingBlocks);
    ASSERT_EQ(ring.Open(44100, 16, 2), 0);
    std::size_t offset = 0;
    for (const int size : sizes) {
        ring.Write(samples.data() + offset, size);
        offset += static_cast<std::size_t>(size);
    }
    // Close must come before the read, as it plays out what is still queued.
    EXPECT_EQ(ring.Close(), 0);

    EXPECT_EQ(readFile(path), samples);
}

} // namespace
