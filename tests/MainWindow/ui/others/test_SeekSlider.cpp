// The seek slider: progress in slider units, seeking while pressed, the segment loop.
#include "FakeEngine.h"
#include "JXSliderSeekPos.h"
#include "ZrPlayer.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// FakeEngine records calls in static state that outlives a test, so the list is emptied before and
// after each one. The tests then compare the whole list, which also proves that no further call
// was made.
class SeekSlider : public testing::Test
{
protected:
    void SetUp() override
    {
        slider.setOrientation(Qt::Horizontal);
        slider.setMaximum(10000);
        slider.setPageStep(1);
        // With 1000 pixels for 10000 units a pixel is worth ten: a press at x = 500 means position
        // 5000.
        slider.resize(1000, 20);
        FakeEngine::set_muted(false);
        FakeEngine::clear();
    }

    void TearDown() override { FakeEngine::clear(); }

    void mouse(QEvent::Type type, int x)
    {
        // Qt's button state in a release event no longer contains the button that was let go.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const QPointF at(x, 10);
        QMouseEvent event(type, at, slider.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &event);
    }

    // A position of ten seconds' lessons, in milliseconds as the slider's units.
    void report(qint64 position) { slider.set_progress(position, 10000); }

    JXSliderSeekPos slider;
    std::unique_ptr<zr::ZrPlayer> player = std::make_unique<zr::ZrPlayer>();
};

} // namespace

TEST_F(SeekSlider, ProgressIsScaledToTenThousandthsOnlyBeyondTenSeconds)
{
    // Up to 10000 ms the maximum is the duration itself. Beyond that the value is position * 10000
    // / duration, cut off: 7 of 10001 gives 6. The product for 1800000 is 18000000000, too large
    // for 32 bits.
    const struct {
        qint64 position;
        qint64 duration;
        int maximum;
        int value;
    } cases[] = {
        {2500, 5000, 5000, 2500},
        {1800000, 3600000, 10000, 5000},
        {9999, 10000, 10000, 9999},
        {7, 10001, 10000, 6},
    };
    for (const auto& c : cases) {
        slider.set_progress(c.position, c.duration);
        EXPECT_EQ(slider.maximum(), c.maximum) << c.duration;
        EXPECT_EQ(slider.value(), c.value) << c.duration;
    }
}

TEST_F(SeekSlider, DragSeeksWhileMovingWithTheSoundMutedUntilRelease)
{
    slider.set_player(player.get());
    report(0);
    mouse(QEvent::MouseButtonPress, 500);
    mouse(QEvent::MouseMove, 250);
    // The order matters: the sound goes off before the first seek, and the press itself already
    // seeks.
    EXPECT_EQ(FakeEngine::calls(), (Calls{"muteSound(1,100)", "seek(5000,10000)", "seek(2500,10000)"}));
    FakeEngine::clear();
    mouse(QEvent::MouseButtonRelease, 250);
    EXPECT_EQ(FakeEngine::calls(), Calls{"muteSound(0,100)"}) << "the release seeks no more";
    EXPECT_EQ(slider.value(), 2500);
}

TEST_F(SeekSlider, DragThatStartsMutedLeavesTheSoundMuted)
{
    slider.set_player(player.get());
    report(0);
    // Muted before the press, so the drag neither mutes nor, at its end, turns the sound back on.
    FakeEngine::set_muted(true);
    mouse(QEvent::MouseButtonPress, 100);
    mouse(QEvent::MouseButtonRelease, 100);
    EXPECT_EQ(FakeEngine::calls(), Calls{"seek(1000,10000)"});
}

TEST_F(SeekSlider, PressWithoutPlayerOnlyMovesTheSlider)
{
    report(0);
    mouse(QEvent::MouseButtonPress, 700);
    mouse(QEvent::MouseMove, 600);
    mouse(QEvent::MouseButtonRelease, 600);
    EXPECT_TRUE(FakeEngine::calls().empty());
    EXPECT_EQ(slider.value(), 6000);
    // 100 lies far behind the 6000 just set, yet shows at once: without a player a press starts no
    // skipping.
    report(100);
    EXPECT_EQ(slider.value(), 100) << "no reports are skipped";
}

TEST_F(SeekSlider, AfterAPressFiveReportsAtOrAfterItAreSkipped)
{
    slider.set_player(player.get());
    report(0);
    mouse(QEvent::MouseButtonPress, 500);
    mouse(QEvent::MouseButtonRelease, 500);
    // Reports from before the pressed position are ignored and do not use up the five skips,
    // however many come.
    for (int i = 0; i < 10; ++i)
        report(1000);
    for (int i = 0; i < 5; ++i) {
        // Checked before each report, so the value must hold through all five; the sixth, 6000, is
        // the first to show.
        EXPECT_EQ(slider.value(), 5000) << i;
        report(5000 + i);
    }
    EXPECT_EQ(slider.value(), 5000);
    report(6000);
    EXPECT_EQ(slider.value(), 6000);
}

TEST_F(SeekSlider, SegmentLoopSeeksBackToMarkAOnlyBeyondMarkB)
{
    slider.set_player(player.get());
    // The marks take the position last reported: A becomes 1000 here and B 2000 below.
    report(1000);
    slider.slot_setStart(true);
    report(2000);
    slider.slot_setEnd(true);
    EXPECT_TRUE(FakeEngine::calls().empty()) << "a report of exactly mark B";
    report(2001);
    EXPECT_EQ(FakeEngine::calls(), Calls{"seek(1000,10000)"});

    // Mark B set below mark A: the two are exchanged.
    slider.slot_setEnd(false);
    report(3000);
    slider.slot_setStart(true);
    report(1500);
    slider.slot_setEnd(true);
    // Drops whatever setting the marks may have caused, so only the report of 3001 is judged.
    // After the exchange the segment runs from 1500 to 3000.
    FakeEngine::clear();
    report(3001);
    EXPECT_EQ(FakeEngine::calls(), (Calls{"seek(1500,10000)"}));

    FakeEngine::clear();
    slider.slot_setEnd(false);
    // Well beyond the old mark B, but with the end mark lifted nothing loops.
    report(9000);
    EXPECT_TRUE(FakeEngine::calls().empty());

    // A new player starts without a segment.
    slider.slot_setEnd(true);
    // Setting the same player again is enough to drop the segment; otherwise 9500 would lie beyond
    // the mark set at 9000.
    slider.set_player(player.get());
    report(9500);
    EXPECT_TRUE(FakeEngine::calls().empty());
}

TEST_F(SeekSlider, RangeOfZeroSeeksNothing)
{
    slider.set_player(player.get());
    slider.set_progress(0, 0);
    EXPECT_EQ(slider.maximum(), 0);
    mouse(QEvent::MouseButtonPress, 500);
    // A direct call to the slot must not seek either; only the press and the release leave their
    // mute calls.
    slider.slot_doSeek(3, false);
    mouse(QEvent::MouseButtonRelease, 500);
    EXPECT_EQ(FakeEngine::calls(), (Calls{"muteSound(1,100)", "muteSound(0,100)"}));
}
