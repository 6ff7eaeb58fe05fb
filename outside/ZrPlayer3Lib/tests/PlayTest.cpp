// Playing to the end, start positions, pause, speed and volume with the real engine.
#include "EngineHarness.h"
#include "player/Reaper.h"

#include <gtest/gtest.h>

using namespace zr::test;
using zr::ZrParser;
using zr::ZrPlayer;
using zr::fixtures::ClipSpec;

namespace {

// The parameter is the name of a clip in the shared fixture folder, so the same expectations run
// against each container.
class PlayToEnd : public ::testing::TestWithParam<const char*> {};

} // namespace

// The clip holds 50 pictures at 25 fps, two seconds in all, and the expected numbers below follow
// from that.
TEST_P(PlayToEnd, ShowsEveryFrameReportsTheEndOnceAndNothingAfterDestroy)
{
    const std::string file = media().folder + "/" + GetParam();
    Session s;
    s.play(file);
    ASSERT_TRUE(s.waitState(1, milliseconds(8000)));
    s.destroy();
    EXPECT_TRUE(s.renderDestroyed());
    EXPECT_TRUE(s.renderDestroyedOnTestThread());
    // Waiting for the reaper comes before the count of late callbacks: once the engine is freed,
    // none of its threads can add another one, so zero is final.
    ASSERT_TRUE(allEnginesReaped(milliseconds(3000)));
    EXPECT_EQ(s.callsAfterDestroy(), 0);

    const std::vector<DrawnFrame> frames = s.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().width, 160);
    EXPECT_EQ(frames.front().height, 120);
    // Four bytes a pixel and no padding at the end of a row: 640 bytes for 160 pixels.
    EXPECT_EQ(frames.front().stride, 4 * 160);
    EXPECT_EQ(frames.front().rows, 120);
    EXPECT_EQ(frames.front().index, 0);
    // In order to the last of the clip's 50; how many a loaded machine drops is the benchmark's.
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT(frames[i].index, frames[i - 1].index) << "at frame " << i;
    EXPECT_EQ(frames.back().index, 49);

    const std::vector<Progress> progress = s.progress();
    // Two reports a second over two seconds make four. This also guards the back() calls below
    // against an empty list.
    ASSERT_GE(progress.size(), 4u) << "progress at least twice a second";
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].position, progress[i - 1].position) << "at report " << i;
    EXPECT_EQ(progress.back().position, progress.back().duration);
    // The slack of 60 ms is one and a half frames of 40 ms, since the duration need not be the
    // same to the millisecond in each container.
    EXPECT_NEAR(static_cast<double>(progress.back().duration), 2000, 60);

    EXPECT_EQ(stateCount(s, 1), 1);
    EXPECT_EQ(stateCount(s, 17), 0);
    EXPECT_FALSE(s.states().front().onTestThread);
    // Reports and statistics share one call counter, so equal numbers mean that neither kind came
    // after state 1.
    EXPECT_EQ(s.states().back().call, s.lastCall()) << "nothing follows the end report";
}

INSTANTIATE_TEST_SUITE_P(Containers, PlayToEnd, ::testing::Values("clip.mp4", "clip.mkv", "clip.avi", "clip.ts"));

TEST(Play, DestroyWhilePlayingStopsEveryCallbackAtOnce)
{
    Session s;
    s.play(media().mp4);
    ASSERT_TRUE(s.waitFrames(5, milliseconds(3000)));
    s.destroy();
    EXPECT_TRUE(s.renderDestroyedOnTestThread());
    ASSERT_TRUE(allEnginesReaped(milliseconds(3000)));
    EXPECT_EQ(s.callsAfterDestroy(), 0);
}

// The round number picks the combination by its remainders. Modulo 4 couples file and moment
// (round 6 is the sound-only clip, destroyed after its first block), modulo 5 refuses the sound
// output in rounds 4, 9, 14 and 19, once per file, and modulo 3 starts at half a second, twice per
// file.
TEST(Play, DestroyAtAnyMomentIsSafe)
{
    const std::string files[] = {media().mp4, media().mkv, media().audioOnly, media().random};
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        Session s(round % 5 == 4 ? Session::Sound::Refused : Session::Sound::Pulling);
        s.play(files[round % 4], round % 3 == 0 ? 500000 : -1);
        // The moment: at once, after the first report, after the first or the third picture
        // (or sound block).
        const std::size_t played = round % 4 == 2 ? 1 : 3;
        // The result of the wait is ignored on purpose: it only sets the moment. A state report
        // also ends it, because a play that failed or finished may never deliver the awaited
        // picture or block.
        if (round % 4 == 1)
            s.waitFor([&] { return !s.progress().empty() || !s.states().empty(); }, milliseconds(3000));
        else if (round % 4 >= 2)
            s.waitFor([&] { return s.frames().size() >= played || s.blockRms().size() >= played || !s.states().empty(); },
                      milliseconds(3000));
        // Odd rounds leave freshly issued commands behind for destroy to meet. The seek target
        // grows with the round: round 21 asks for 2100 ms, past the end of the two-second mkv
        // clip.
        if (round % 2) {
            s.player()->seek(round * 100, 2400);
            s.player()->speed(round % 4 == 1 ? 100 : -20);
            s.player()->seekIncrement(-10);
        }
        s.destroy();
        EXPECT_EQ(s.callsAfterDestroy(), 0);
    }
    // The reaper is awaited once for all rounds, so engines of earlier rounds may still be
    // shutting down while later ones play.
    ASSERT_TRUE(allEnginesReaped(milliseconds(5000)));
}

TEST(Play, PlayerDeletedWithoutPlayHasNoThreads)
{
    // Needs a reaper with nothing left to do; the tests before this one in the suite wait for
    // theirs to be freed.
    EXPECT_EQ(zr::detail::Reaper::pending(), 0);
    auto* player = new ZrPlayer;
    EXPECT_FALSE(player->isPaused());
    player->seek(5, 10);
    player->pause();
    // A plain delete is enough here because no play has started; a null pointer given to
    // destroyLater must leave the count alone too.
    delete player;
    ZrPlayer::destroyLater(nullptr);
    EXPECT_EQ(zr::detail::Reaper::pending(), 0);
}

TEST(Play, AudioOnlyAndVideoOnlyClipsPlayToTheEnd)
{
    for (const std::string& file : {media().audioOnly, media().videoOnly}) {
        SCOPED_TRACE(file);
        Session s;
        s.play(file);
        ASSERT_TRUE(s.waitState(1, milliseconds(8000)));
        EXPECT_EQ(s.progress().back().position, s.progress().back().duration);
        EXPECT_EQ(stateCount(s, 1), 1);
        EXPECT_EQ(stateCount(s, 17), 0);
    }
}

// Pixels twice as wide as high turn the stored 160x120 into 320x120: the width is stretched and
// the height stays.
TEST(Play, SampleAspectRatioIsAppliedToTheWidth)
{
    ClipSpec spec;
    spec.seconds = 0.4;
    spec.container = zr::fixtures::Container::Mkv;
    spec.sarNum = 2;
    spec.sarDen = 1;
    Session s;
    s.play(clip("sar-2-1.mkv", spec));
    ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
    const DrawnFrame first = s.frames().front();
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.height, 120);
    EXPECT_EQ(first.stride, 4 * 320);
    EXPECT_EQ(first.index, 0);
}

namespace {

// Clockwise from the top left, in the order of DrawnFrame::darkCorners, whose indices these values
// are. Each quarter turn moves the mark on by one: 270 degrees is three steps, BottomLeft.
enum Corner { TopLeft, TopRight, BottomRight, BottomLeft };

struct RotationCase {
    int degrees; ///< clockwise, in the stream's display matrix
    int width;   ///< of the delivered picture (stored 160x120)
    int height;
    Corner mark; ///< where the stored top-left corner mark ends up
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of RotationCase.
void PrintTo(const RotationCase& c, std::ostream* out)
{
    *out << c.degrees << " degrees";
}

class Rotation : public ::testing::TestWithParam<RotationCase> {};

} // namespace

// Phones record portrait video sideways with a display matrix that says how to turn it.
TEST_P(Rotation, PicturesAndTheMetaSizeAreTurnedUpright)
{
    const RotationCase c = GetParam();
    ClipSpec spec;
    spec.seconds = 0.4;
    spec.rotation = c.degrees;
    spec.cornerMark = true;
    // The degrees are part of the file name because each angle needs a clip of its own in the
    // temporary folder.
    const std::string file = c.degrees == 90 ? media().rotated : clip("rotated-" + std::to_string(c.degrees) + ".mp4", spec);
    const std::string meta = ZrParser::read_meta(file.c_str());
    const std::string size = "\"width\":" + std::to_string(c.width) + ",\"height\":" + std::to_string(c.height);
    EXPECT_NE(meta.find(size), std::string::npos) << meta;

    Session s;
    s.play(file);
    ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
    const DrawnFrame first = s.frames().front();
    EXPECT_EQ(first.width, c.width);
    EXPECT_EQ(first.height, c.height);
    EXPECT_EQ(first.stride, 4 * c.width);
    EXPECT_EQ(first.rows, c.height);
    EXPECT_EQ(first.index, 0);
    // Exactly one corner may be dark. A mirrored picture or a turn the wrong way would have the
    // right size at 90 degrees but the mark elsewhere.
    for (int corner = TopLeft; corner <= BottomLeft; ++corner)
        EXPECT_EQ(first.darkCorners[corner], corner == c.mark) << "corner " << corner;
}

INSTANTIATE_TEST_SUITE_P(Matrices, Rotation,
                         ::testing::Values(RotationCase{0, 160, 120, TopLeft}, RotationCase{90, 120, 160, TopRight},
                                           RotationCase{180, 160, 120, BottomRight},
                                           RotationCase{270, 120, 160, BottomLeft}));

TEST(Play, StartPositionShowsTheFrameAtThatTimeFirst)
{
    for (const std::string& file : {media().mp4, media().ts}) {
        SCOPED_TRACE(file);
        // Containers may give frame 0 different timestamps, so the expected index is worked out
        // from the file's own first one. With frame 0 at 0 ms, the target of 1000 ms is frame 25.
        const long long firstMs = firstFramePtsMs(file);
        Session s;
        s.play(file, 1000000);
        ASSERT_TRUE(s.waitFrames(1, milliseconds(3000)));
        EXPECT_EQ(s.frames().front().index, frameAt(1000, firstMs));
        ASSERT_TRUE(s.waitState(1, milliseconds(5000)));
        EXPECT_GE(s.progress().front().position, 1000 - 1) << "the sound starts at the start position";
    }
}

TEST(Play, PauseHoldsPictureAndProgress)
{
    Session s;
    s.play(media().mp4);
    ASSERT_TRUE(s.waitFrames(10, milliseconds(3000)));
    s.player()->pause();
    EXPECT_TRUE(s.player()->isPaused());
    ASSERT_TRUE(s.waitMoreProgress(2, milliseconds(3000))); // one report at the paused position
    // The baselines are taken only after two further reports, since a picture or report already
    // under way when pause() was called may still arrive.
    const std::size_t frames = s.frames().size();
    const long long position = s.progress().back().position;
    const std::size_t pulled = s.blockRms().size();
    ASSERT_TRUE(s.waitMoreProgress(3, milliseconds(3000)));
    EXPECT_EQ(s.frames().size(), frames);
    EXPECT_EQ(s.progress().back().position, position);
    const std::vector<double> rms = s.blockRms();
    ASSERT_GT(rms.size(), pulled) << "the output goes on pulling";
    // An RMS is never negative, so a mean of exactly zero means each block since the baseline was
    // silent. The check before it keeps the range from being empty.
    EXPECT_EQ(meanRms(rms, pulled, rms.size()), 0.0) << "silence while paused";
    s.player()->resume();
    EXPECT_FALSE(s.player()->isPaused());
    ASSERT_TRUE(s.waitState(1, milliseconds(5000)));
    EXPECT_EQ(s.frames().back().index, 49);
}

TEST(Play, StatisticsArriveNowAndThen)
{
    // Three seconds give the statistics time to come at least once; their interval is not pinned
    // down here.
    ClipSpec spec;
    spec.seconds = 3.0;
    spec.width = 80;
    spec.height = 60;
    Session s;
    s.play(clip("three-seconds.mp4", spec));
    ASSERT_TRUE(s.waitState(1, milliseconds(8000)));
    EXPECT_GE(s.statsReports(), 1);
}
