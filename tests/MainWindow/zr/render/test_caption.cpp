// The moving caption: its motions step by step, its mover thread, and the caption item in a
// scene, which the mover reaches only through queued calls.
#include "TextMarkMotion.h"
#include "graphicstextitem.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using Position = TextMarkMotion::Position;
constexpr int kMargin = TextMarkMotion::kMargin;
constexpr int kCaptionStep = 3;

struct Area
{
    int width;
    int height;
    int textWidth;
    int textHeight;
    int freeWidth() const { return width - textWidth - 2 * kMargin; }
    int freeHeight() const { return height - textHeight - 2 * kMargin; }
};

// Runs `ticks` steps of a motion and hands each report to `check`.
template <typename Check>
void drive(TextMarkMotion& motion, int ticks, Check check)
{
    Position position;
    for (int i = 0; i < ticks; ++i) {
        motion.next_position(position);
        check(position);
    }
}

// What a mover reported, for a test waiting on another thread.
class Reports
{
public:
    struct Report
    {
        bool visible;
        int x;
        int y;
        double opacity;
    };

    static void callback(void* user, bool visible, int x, int y, double opacity)
    {
        auto* reports = static_cast<Reports*>(user);
        const std::lock_guard<std::mutex> lock(reports->m_mutex);
        reports->m_reports.push_back({visible, x, y, opacity});
        if (opacity == 0.0 && reports->m_onFade)
            reports->m_onFade();
        reports->m_changed.notify_all();
    }

    Report first()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        EXPECT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return !m_reports.empty(); }));
        return m_reports.empty() ? Report{} : m_reports.front();
    }

    // Runs on the mover thread, under the reports' lock, at the first transparent report.
    void on_fade(std::function<void()> action) { m_onFade = std::move(action); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
    std::function<void()> m_onFade;
};

// Ticks in place of the mover's 40 ms waits: they pass at once until held, and a held tick
// waits for the stop. Counts the ticks that began after the stop.
class HeldTicks
{
public:
    explicit HeldTicks(bool holding)
        : m_holding(holding)
    {
    }

    TextMarkMotion::Tick tick()
    {
        return [this](const std::atomic<bool>& stop) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (stop) {
                ++m_afterStop;
                return;
            }
            if (!m_holding)
                return;
            m_held = true;
            m_changed.notify_all();
            while (!stop)
                m_changed.wait_for(lock, std::chrono::milliseconds(1));
        };
    }

    void hold()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = true;
    }

    bool wait_until_held()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_held; });
    }

    int after_stop()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_afterStop;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding;
    bool m_held = false;
    int m_afterStop = 0;
};

// The caption's motion waits with these ticks while it lives.
class InstanceTicks
{
public:
    explicit InstanceTicks(TextMarkMotion::Tick tick) { TextMarkMotion::instance().set_tick(std::move(tick)); }
    ~InstanceTicks()
    {
        TextMarkMotion::instance().stop();
        TextMarkMotion::instance().set_tick({});
    }
    InstanceTicks(const InstanceTicks&) = delete;
    InstanceTicks& operator=(const InstanceTicks&) = delete;
};

} // namespace

// Every mode, over many ticks, for a large video and then, with the drift and the corners kept,
// a smaller one.
TEST(CaptionMotion, EveryModeKeepsTheTextInsideTheMargin)
{
    for (const unsigned mode : {TextMarkMotion::kDrift, TextMarkMotion::kLanes, TextMarkMotion::kCorners,
                                TextMarkMotion::kCentre}) {
        TextMarkMotion motion;
        for (const Area area : {Area{1920, 1080, 300, 40}, Area{640, 360, 200, 24}}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", video width " + std::to_string(area.width));
            motion.configure(mode, area.width, area.height, area.textWidth, area.textHeight, kCaptionStep);
            int outside = 0;
            Position last;
            bool first = true;
            drive(motion, 20000, [&](const Position& position) {
                if (position.x < kMargin || position.x > kMargin + area.freeWidth() || position.y < kMargin
                    || position.y > kMargin + area.freeHeight())
                    ++outside;
                if (mode == TextMarkMotion::kDrift && !first) {
                    EXPECT_LE(std::abs(position.x - last.x), 1);
                    EXPECT_LE(std::abs(position.y - last.y), 1);
                }
                last = position;
                first = false;
            });
            EXPECT_EQ(outside, 0);
        }
    }
}

// A caption as wide or as high as the video (or wider) leaves no free room: it rests at the
// margin on that axis instead of dividing by zero.
TEST(CaptionMotion, TextWithoutRoomRestsAtTheMargin)
{
    const struct {
        const char* name;
        Area area;
    } cases[] = {
        {"no free width", {640, 360, 580, 30}},
        {"wider than the video", {640, 360, 900, 30}},
        {"no free height", {640, 360, 100, 300}},
        {"no room at all", {640, 360, 700, 400}},
    };
    for (const auto& c : cases) {
        for (const unsigned mode : {TextMarkMotion::kDrift, TextMarkMotion::kLanes, TextMarkMotion::kCorners,
                                    TextMarkMotion::kCentre}) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            TextMarkMotion motion;
            motion.configure(mode, c.area.width, c.area.height, c.area.textWidth, c.area.textHeight, kCaptionStep);
            std::set<int> xs;
            std::set<int> ys;
            drive(motion, 2000, [&](const Position& position) {
                xs.insert(position.x);
                ys.insert(position.y);
            });
            if (c.area.freeWidth() <= 0) {
                EXPECT_EQ(xs, std::set<int>{kMargin});
            }
            if (c.area.freeHeight() <= 0) {
                EXPECT_EQ(ys, std::set<int>{kMargin});
            }
        }
    }
}

// Lanes of a 630-pixel free height lie at its fifths; a lane starts at the left edge running
// right or at the right edge running left, rests, moves off fading, and the next lane always
// runs the other way.
TEST(CaptionMotion, LanesLieAtFifthsOfTheFreeHeightAndEveryChangeReverses)
{
    const Area area{420, 720, 200, 30};
    ASSERT_EQ(area.freeHeight(), 630);
    const int fade = area.freeWidth() / 3;
    TextMarkMotion motion;
    motion.configure(TextMarkMotion::kLanes, area.width, area.height, area.textWidth, area.textHeight, kCaptionStep);

    std::set<int> heights;
    std::vector<int> starts;
    int startX = -1;
    int lastX = 0;
    int resting = 0;
    drive(motion, 60000, [&](const Position& position) {
        heights.insert(position.y - kMargin);
        if (position.pause) {
            EXPECT_EQ(position.opacity, 0.0);
            starts.push_back(startX);
            EXPECT_EQ(resting, 3000 / TextMarkMotion::kTickMs + 1) << "3 s at the lane's start, then the step off it";
            startX = -1;
            return;
        }
        if (startX < 0) {
            startX = position.x;
            resting = 0;
        }
        const int direction = startX == kMargin ? 1 : -1;
        if (position.x == startX && position.opacity == 1.0)
            ++resting;
        else
            EXPECT_EQ(position.x - lastX, direction * kCaptionStep);
        EXPECT_LE(std::abs(position.x - startX), fade);
        lastX = position.x;
    });

    EXPECT_EQ(heights, (std::set<int>{126, 252, 378, 504}));
    ASSERT_GT(starts.size(), 500u);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_TRUE(starts[i] == kMargin || starts[i] == kMargin + area.freeWidth()) << starts[i];
        if (i > 0) {
            EXPECT_NE(starts[i], starts[i - 1]) << "lane change " << i;
        }
    }
}

// The text fades out over 15 s in a corner, then moves to a corner on the other side.
TEST(CaptionMotion, CornersAlternateBetweenLeftAndRight)
{
    const Area area{1280, 720, 200, 30};
    TextMarkMotion motion;
    motion.configure(TextMarkMotion::kCorners, area.width, area.height, area.textWidth, area.textHeight,
                     kCaptionStep);
    const std::set<int> sides{kMargin, kMargin + area.freeWidth()};
    const std::set<int> rows{kMargin, kMargin + area.freeHeight()};
    int changes = 0;
    Position last;
    drive(motion, 45000, [&](const Position& position) {
        EXPECT_EQ(sides.count(position.x), 1u) << position.x;
        EXPECT_EQ(rows.count(position.y), 1u) << position.y;
        // The fade only starts again in a new corner.
        if (position.opacity - last.opacity > 0.5) {
            ++changes;
            EXPECT_NE(position.x, last.x) << "corner change " << changes;
            EXPECT_DOUBLE_EQ(position.opacity, 1.0 - 40.0 / 15000.0);
        }
        last = position;
    });
    EXPECT_GT(changes, 100);
}

// The centre mode, chosen while the mover is idle, puts the text's centre on the video's centre:
// the mover reports (540, 345) for a 200 x 30 text on a 1280 x 720 video, which the item shifts
// by half the video's size.
TEST(CaptionMotion, CentreSitsTheTextOnTheVideosCentre)
{
    Reports reports;
    TextMarkMotion motion;
    motion.start(TextMarkMotion::kNone, &Reports::callback, &reports, 1280, 720, 200, 30, kCaptionStep);
    ASSERT_FALSE(motion.running());
    motion.set_mode(TextMarkMotion::kCentre);
    const Reports::Report report = reports.first();
    motion.stop();
    EXPECT_TRUE(report.visible);
    EXPECT_EQ(report.x, 540);
    EXPECT_EQ(report.y, 345);
    EXPECT_EQ(report.opacity, 1.0);

    QGraphicsScene scene;
    auto* item = new GraphicsTextItem;
    scene.addItem(item);
    item->movie_item_changed(1280, 720);
    motion.start(TextMarkMotion::kNone, &GraphicsTextItem::mark_pos_callback, item, 1280, 720, 200, 30,
                 kCaptionStep);
    motion.set_mode(TextMarkMotion::kCentre);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->pos() == QPointF(-100, -15); }, 5000)) << item->x() << "," << item->y();
    motion.stop();
}

// A stop during the rest after a lane change ends the mover once the tick under way is over.
TEST(CaptionMotion, StoppingDuringARestEndsTheMoverAfterTheTickUnderWay)
{
    HeldTicks ticks(false);
    Reports reports;
    reports.on_fade([&] { ticks.hold(); });
    TextMarkMotion motion;
    motion.set_tick(ticks.tick());
    motion.start(TextMarkMotion::kLanes, &Reports::callback, &reports, 420, 720, 200, 30, kCaptionStep);
    ASSERT_TRUE(ticks.wait_until_held());
    EXPECT_TRUE(motion.stop());
    EXPECT_FALSE(motion.running());
    EXPECT_EQ(ticks.after_stop(), 0);
}

TEST(CaptionItem, FontSizeFollowsTheVideoHeight)
{
    const struct {
        int height;
        int points;
    } cases[] = {{1081, 16}, {1080, 15}, {721, 15}, {720, 14}, {481, 14}, {480, 13}, {321, 13}, {320, 10}};
    GraphicsTextItem item;
    for (const auto& c : cases) {
        item.movie_item_changed(1280, c.height);
        EXPECT_EQ(item.font().pointSize(), c.points) << c.height;
        EXPECT_TRUE(item.font().bold());
        EXPECT_FALSE(item.font().italic());
    }
}

// Modes 1 and 2 move as they are, 0 starts no mover, any other mode drifts; the text is plain
// text; the mover's positions reach the item, inside the video's margin.
TEST(CaptionItem, ShowMarkStartsTheMoverOfItsMode)
{
    QGraphicsScene scene;
    auto* item = new GraphicsTextItem;
    scene.addItem(item);
    item->movie_item_changed(640, 360);
    const struct {
        unsigned mode;
        bool moves;
        unsigned motion;
    } cases[] = {{0, false, TextMarkMotion::kNone},  {1, true, TextMarkMotion::kDrift},
                 {2, true, TextMarkMotion::kLanes},  {3, true, TextMarkMotion::kDrift},
                 {5, true, TextMarkMotion::kDrift},  {100, true, TextMarkMotion::kDrift}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        item->show_mark("<b>caption</b>", c.mode);
        EXPECT_EQ(item->toPlainText(), "<b>caption</b>");
        EXPECT_EQ(TextMarkMotion::instance().running(), c.moves);
        EXPECT_EQ(TextMarkMotion::instance().mode(), c.motion);
        item->hide_mark(false);
    }

    item->setPos(0, 0);
    item->show_mark("caption", 5);
    item->hide_mark(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->pos() != QPointF(0, 0); }, 5000));
    const QRectF text = item->boundingRect();
    EXPECT_GE(item->x(), -320 + kMargin);
    EXPECT_LE(item->x(), 320 - kMargin - int(text.width()));
    EXPECT_GE(item->y(), -180 + kMargin);
    EXPECT_LE(item->y(), 180 - kMargin - int(text.height()));
    item->hide_mark(false);
}

// hide_mark(false) joins the mover at once, and the report it had queued just before is dropped:
// the caption stays hidden and where it was.
TEST(CaptionItem, HidingEndsTheMoverAndWhatItQueuedShowsNothing)
{
    QGraphicsScene scene;
    auto* item = new GraphicsTextItem;
    scene.addItem(item);
    item->movie_item_changed(640, 360);
    HeldTicks ticks(true);
    const InstanceTicks held(ticks.tick());
    item->show_mark("caption", 1);
    item->hide_mark(true);
    ASSERT_TRUE(ticks.wait_until_held()) << "the mover has queued its first position";

    item->hide_mark(false);
    EXPECT_FALSE(TextMarkMotion::instance().running());
    EXPECT_EQ(ticks.after_stop(), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(item->isVisible());
    EXPECT_TRUE(item->pos().isNull()) << item->x() << "," << item->y();
}

// The mover and the GUI thread share only atomics and what the GUI thread joins before it
// changes: the video size changes, the caption restarts and hides while the mover runs (this
// test runs under ThreadSanitizer too).
TEST(CaptionItem, VideoSizeChangesAndRestartsWhileTheMoverRuns)
{
    QGraphicsScene scene;
    auto* item = new GraphicsTextItem;
    scene.addItem(item);
    int moves = 0;
    QObject::connect(item, &QGraphicsObject::xChanged, [&] { ++moves; });
    QObject::connect(item, &QGraphicsObject::yChanged, [&] { ++moves; });
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        item->movie_item_changed(640 + 40 * round, 360);
        item->show_mark("caption", round % 2 == 0 ? 1 : 2);
        item->hide_mark(true);
        const int before = moves;
        item->movie_item_changed(800, 450 + round);
        ASSERT_TRUE(QTest::qWaitFor([&] { return moves > before; }, 5000));
        item->hide_mark(false);
        EXPECT_FALSE(item->isVisible());
    }
}
