// Accurate seeks, bursts of seeks and the ten-second step, checked by the colour of the frames.
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace zr::test;
using zr::fixtures::ClipSpec;

namespace {

/// 12 s, small, keyframe every 25 frames.
std::string longClip()
{
    ClipSpec spec;
    spec.seconds = 12.0;
    spec.width = 80;
    spec.height = 60;
    spec.gop = 25;
    return clip("twelve-seconds.mp4", spec);
}

int lastIndex(Session& s)
{
    const std::vector<DrawnFrame> frames = s.frames();
    return frames.empty() ? -1 : frames.back().index;
}

struct SeekCase {
    const char* clip; ///< of the standard set
    int value;
    int maximum;
};

void PrintTo(const SeekCase& c, std::ostream* out)
{
    *out << c.clip << " " << c.value << "/" << c.maximum;
}

class AccurateSeek : public ::testing::TestWithParam<SeekCase> {};

} // namespace

// A container without an index (MPEG-TS) lands wherever its timestamps are near the target,
// mostly after the keyframe before it; the picture that covers the target must come anyway.
TEST_P(AccurateSeek, ShowsTheFrameThatCoversTheTargetAndReportsIt)
{
    const SeekCase c = GetParam();
    const std::string file = media().folder + "/" + c.clip;
    const long long firstMs = firstFramePtsMs(file);
    Session s;
    s.play(file);
    ASSERT_TRUE(s.waitFrames(3, milliseconds(3000)));
    s.player()->pause(); // paused, the picture at the target is the only one shown
    ASSERT_TRUE(s.waitMoreProgress(2, milliseconds(3000)));
    const std::size_t before = s.frames().size();
    const std::size_t reports = s.progress().size();
    s.player()->seek(c.value, c.maximum);
    ASSERT_TRUE(s.waitFrames(before + 1, milliseconds(3000)));
    ASSERT_TRUE(s.waitMoreProgress(2, milliseconds(3000)));

    const std::vector<Progress> progress = s.progress();
    ASSERT_GT(progress.size(), reports);
    const long long targetMs = progress[reports].position; // reported right after the seek
    EXPECT_NEAR(static_cast<double>(targetMs), static_cast<double>(c.value) * progress.back().duration / c.maximum, 1.0);
    const std::vector<DrawnFrame> frames = s.frames();
    EXPECT_EQ(frames.size(), before + 1);
    EXPECT_EQ(frames.back().index, frameAt(targetMs, firstMs)) << "target " << targetMs << " ms";
    EXPECT_GT(frames.back().ptsMs + 40, targetMs) << "not a picture before the target";
    s.player()->resume();
    ASSERT_TRUE(s.waitState(1, milliseconds(5000)));
    EXPECT_EQ(s.frames().back().index, 49);
}

INSTANTIATE_TEST_SUITE_P(Targets, AccurateSeek,
                         ::testing::Values(SeekCase{"clip.mp4", 1500, 2000}, SeekCase{"clip.mp4", 2500, 10000},
                                           SeekCase{"clip.mp4", 0, 100}, SeekCase{"clip.mp4", 7, 10},
                                           SeekCase{"clip.ts", 1500, 2000}, SeekCase{"clip.ts", 2500, 10000},
                                           SeekCase{"clip.ts", 0, 100}, SeekCase{"clip.ts", 7, 10},
                                           SeekCase{"clip.ts", 97, 100}));

// Decoding forward from the keyframe leaves out what the target does not need; the frame at the
// target is still the first and, paused, the only one drawn.
TEST(Seek, IntoALongGroupOfPicturesDrawsOnlyTheTargetFrame)
{
    ClipSpec spec;
    spec.seconds = 10.0;
    spec.gop = 250; // one keyframe
    const std::string file = clip("one-keyframe.mp4", spec);
    const long long firstMs = firstFramePtsMs(file);
    Session s;
    s.play(file);
    ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
    s.player()->pause();
    ASSERT_TRUE(s.waitMoreProgress(2, milliseconds(3000)));
    for (int value : {9, 13, 17, 2510, 4990, 5011, 9960}) { // of 10000
        SCOPED_TRACE(value);
        const std::size_t before = s.frames().size();
        const std::size_t reports = s.progress().size();
        s.player()->seek(value, 10000);
        ASSERT_TRUE(s.waitFrames(before + 1, milliseconds(3000)));
        ASSERT_TRUE(s.waitMoreProgress(2, milliseconds(3000)));
        const long long targetMs = s.progress()[reports].position;
        const std::vector<DrawnFrame> frames = s.frames();
        EXPECT_EQ(frames.size(), before + 1);
        EXPECT_EQ(frames.back().index, frameAt(targetMs, firstMs)) << "target " << targetMs << " ms";
    }
}

TEST(Seek, ABurstOfSeeksEndsAtTheLastTarget)
{
    Session s;
    s.play(longClip());
    ASSERT_TRUE(s.waitFrames(3, milliseconds(3000)));
    ASSERT_FALSE(s.progress().empty());
    const std::size_t before = s.frames().size();
    for (int v = 1000; v <= 9000; v += 400) // like a drag over the slider
        s.player()->seek(v, 10000);
    s.player()->seek(5000, 10000); // the middle: frame 150 of a 12.0 s clip
    const int expected = static_cast<int>(s.progress().back().duration / 2 / 40); // the frame at the target
    auto shownFrom = [&](std::size_t from) {
        const std::vector<DrawnFrame> frames = s.frames();
        for (std::size_t i = from; i < frames.size(); ++i)
            if (frames[i].index == expected)
                return i;
        return frames.size() + 1;
    };
    const bool reached = s.waitFor([&] { return shownFrom(before) < s.frames().size(); }, milliseconds(3000));
    std::string shown;
    for (const DrawnFrame& f : s.frames())
        shown += std::to_string(f.index) + "@" + std::to_string(f.ptsMs) + " ";
    ASSERT_TRUE(reached) << "the frame at the last target was shown; shown: " << shown;
    const std::size_t at = shownFrom(before);
    EXPECT_LT(at - before, 10u) << "the burst was merged, not shown seek by seek: " << shown;
    ASSERT_TRUE(s.waitFrames(at + 6, milliseconds(3000)));
    const std::vector<DrawnFrame> frames = s.frames();
    // Forward from the target; how many frames a loaded machine drops is the benchmark's to measure.
    for (std::size_t i = at + 1; i < frames.size(); ++i)
        EXPECT_GT(frames[i].index, frames[i - 1].index) << "played on from the last target: " << shown;
}

TEST(Seek, TenSecondStepsForwardAndBack)
{
    Session s;
    s.play(longClip());
    ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
    s.player()->pause();
    ASSERT_TRUE(s.waitMoreProgress(2, milliseconds(3000)));
    const int start = lastIndex(s);
    s.player()->seekIncrement(10);
    const bool forward = s.waitFor([&] { return lastIndex(s) >= 250; }, milliseconds(3000));
    std::string shown;
    for (const DrawnFrame& f : s.frames())
        shown += std::to_string(f.index) + "@" + std::to_string(f.ptsMs) + " ";
    std::string reports;
    for (const Progress& p : s.progress())
        reports += std::to_string(p.position) + " ";
    ASSERT_TRUE(forward) << "start " << start << " shown " << shown << " progress " << reports;
    EXPECT_NEAR(lastIndex(s), start + 250, 1);
    s.player()->seekIncrement(-10);
    ASSERT_TRUE(s.waitFor([&] { return lastIndex(s) < 250; }, milliseconds(3000)));
    EXPECT_NEAR(lastIndex(s), start, 1);
}

TEST(Seek, ProgressDoesNotGoBackAfterAForwardSeek)
{
    Session s;
    s.play(longClip());
    ASSERT_TRUE(s.waitFrames(3, milliseconds(3000)));
    s.player()->seek(8000, 10000); // 9.6 s
    ASSERT_TRUE(s.waitState(1, milliseconds(6000)));
    const std::vector<Progress> progress = s.progress();
    std::size_t jump = 0;
    while (jump < progress.size() && progress[jump].position < 9600)
        ++jump;
    ASSERT_LT(jump, progress.size());
    for (std::size_t i = jump + 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].position, progress[i - 1].position);
    EXPECT_EQ(progress.back().position, progress.back().duration);
}
