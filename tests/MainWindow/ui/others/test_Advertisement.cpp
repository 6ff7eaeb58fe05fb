// The pre-roll advertisement: its countdown, its picture from the cache folder or from a loopback
// picture server that counts its requests, and the lesson that the real engine plays after it.
#include "AdGraphicsItem.h"
#include "Catalogue.h"
#include "CourseData.h"
#include "GData.h"
#include "ItemData.h"
#include "LibraryPath.h"
#include "MainWindow.h"
#include "MediaFixtures.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "PartTransfer.h"
#include "PlatformServer.h"
#include "PlayCtrlBar.h"
#include "TestEnvironment.h"
#include "win_renderimpl.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using zr::platform::PlatformServer;
using zr::platform::RouteFault;

// Opaque, so a pixel read back from a rendered ARGB32 image can be compared with it whole, alpha
// included. Its blue part is 0xc0 = 192, which the circle's darkening is measured against: the
// shaded pixel must lie below 192 - 50 = 142 and above 0.
constexpr QRgb kPictureColour = 0xff3080c0;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 180;

// Encodes the picture anew at each call, and the tests rely on equal bytes each time: one result
// lies in the server's folder, another gives the MD5 and others are compared with files. PNG loses
// nothing, so the colour survives the round trip.
QByteArray pictureBytes()
{
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(kPictureColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A failed ASSERT_TRUE leaves only this function: the test is marked as failed but the caller runs
// on. The file is closed, and its bytes flushed, when the local QFile goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // open() creates the file but not its folders; mkpath() also succeeds when the folder exists
    // already.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened gives a null array, which Qt compares as equal to an empty one, so
// this tells a missing file from one with content but not from an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Paints the item as the view would, centred in an image of its size.
QImage rendered(AdGraphicsItem& item)
{
    const QRectF rect = item.boundingRect();
    QImage image(rect.size().toSize(), QImage::Format_ARGB32);
    // The pixels of a new QImage are uninitialised; a known ground makes what translucent painting
    // leaves behind repeatable.
    image.fill(Qt::black);
    QPainter painter(&image);
    // The item's rectangle has its origin in the middle: for the 320 by 180 picture the top left
    // is (-160, -90), and moving by (160, 90) puts it at pixel (0, 0). Image coordinates then
    // count from the picture's corner.
    painter.translate(-rect.topLeft());
    item.paint(&painter, nullptr, nullptr);
    return image;
}

// One window, one picture server and one clip serve all the tests, while each test gets a fresh
// advertisement record whose cached picture has been removed. The server has to run before SetUp,
// which builds the download address from it.
class Advertisement : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("ZR_AUDIO_DEVICE", "null", 1);
        g_mgr = new share::Mgr("ZrPlayer");
        g_gdata = new GData;
        s_window = new MainWindow(nullptr);
        g_gdata->set_main_window(s_window);
        s_window->show();

        const QString folder = TestEnvironment::root() + "/platform";
        writeFile(folder + "/catalogue.json", R"({"signing_key": "00112233445566778899aabbccddeeff",
            "token_lifetime_seconds": 600, "url_lifetime_seconds": 600, "accounts": []})");
        // The path below the folder, pictures/ads/ad.png, is the one that SetUp appends to the
        // server's base address.
        writeFile(folder + "/pictures/ads/ad.png", pictureBytes());
        std::string error;
        const auto catalogue = zr::platform::Catalogue::load((folder + "/catalogue.json").toStdString(), error);
        ASSERT_TRUE(catalogue) << error;
        s_server = new PlatformServer(catalogue, zr::platform::systemClock, PlatformServer::Routes::FilesOnly);
        // A result of 0 counts as a server that did not start.
        ASSERT_NE(s_server->start(), 0);

        zr::fixtures::ClipSpec spec;
        spec.seconds = 2.0;
        s_clip = TestEnvironment::root() + "/lesson.mp4";
        ASSERT_TRUE(zr::fixtures::writeClip(s_clip.toStdString(), spec, &error)) << error;
    }

    static void TearDownTestSuite()
    {
        delete s_server;
        // If the suite is repeated, SetUpTestSuite makes a new server; until then null shows that
        // there is none.
        s_server = nullptr;
    }

    void SetUp() override
    {
        // The hook notes the text and answers 0 without waiting for a user. It captures the
        // fixture, so TearDown has to take it out before the fixture is destroyed.
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            m_boxes.append(call.text);
            return 0;
        });
        m_ad.file_type = tree::ItemData::kAdPicture;
        m_ad.duration = 1;
        m_ad.download_url = QString::fromStdString(s_server->baseUrl()) + "pictures/ads/ad.png";
        // Hashed from the same bytes that the server hands out, so a fetched picture matches its
        // record.
        m_ad.src_md5 = QCryptographicHash::hash(pictureBytes(), QCryptographicHash::Md5).toHex();
        m_ad.upload_key = "ads/ad.png";
        // The cache path is derived from the MD5 and the upload key, so both have to be set before
        // this.
        m_ad.path = LibraryPath::picture(LibraryPath::picture_folder(), m_ad.src_md5, m_ad.upload_key);
        ASSERT_FALSE(m_ad.path.isEmpty());
        // The cache folder outlives a test; a picture left by an earlier one would turn a download
        // into a cache hit.
        QFile::remove(m_ad.path);
    }

    void TearDown() override
    {
        // The player stops first, while the hook is still in place, so a box raised by the stop is
        // noted and not shown.
        bar()->slot_stopPlayer();
        // The server is shared, so a fault that a test set would reach the next one; a default
        // RouteFault means normal service.
        s_server->setFault("pictures", RouteFault{});
        zr::MessageBox::setHook({});
    }

    static PlayCtrlBar* bar() { return s_window->findChild<PlayCtrlBar*>("playctrlbar"); }
    // The count runs on through the whole suite, so a test compares it with the value it read
    // beforehand.
    static int pictureRequests() { return s_server->requests("pictures"); }

    // Returns the topmost visible item of the type, since items() lists the scene from the top
    // down. Null means that there is none or that those there are hidden.
    template <typename T>
    static T* visibleInScene()
    {
        for (QGraphicsItem* item : bar()->scene()->items()) {
            if (auto* found = dynamic_cast<T*>(item); found && found->isVisible())
                return found;
        }
        return nullptr;
    }

    QStringList m_boxes;
    tree::ItemData m_ad;
    static inline MainWindow* s_window = nullptr;
    static inline PlatformServer* s_server = nullptr;
    static inline QString s_clip;
};

// Records the seconds left as each of the item's timer events arrives.
class TickRecorder : public QObject
{
public:
    // Qt calls a filter before the object handles the event, so the value noted is the one before
    // the tick counts down: a count from 5 gives 5, 4, 3, 2, 1 and no 0. The cast holds because
    // the recorder is installed on advertisement items only.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            seconds.push_back(static_cast<AdGraphicsItem*>(watched)->seconds_left());
        // False passes the event on to the item; true would swallow the tick and the countdown
        // would stand still.
        return false;
    }

    std::vector<int> seconds;
};

} // namespace

// The circle counts the advertisement's seconds down, one a second, and the start is handed on
// in the tick that reaches 0; an advertisement of no seconds still lasts one.
TEST_F(Advertisement, CountsItsSecondsDownAndHandsTheStartOnInTheLastTick)
{
    // The length of `counted` is also the number of ticks expected: five for 5, but one each for 0
    // and -2, whose single tick still sees the value as it was given.
    const struct {
        int duration;
        std::vector<int> counted;
    } cases[] = {
        {5, {5, 4, 3, 2, 1}},
        {0, {0}},
        {-2, {-2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        m_ad.duration = c.duration;
        // With no path there is no picture to hash or fetch, which leaves the countdown alone
        // under test.
        m_ad.path.clear();
        AdGraphicsItem item;
        TickRecorder ticks;
        item.installEventFilter(&ticks);
        item.set_ad(&m_ad);
        EXPECT_EQ(item.seconds_left(), c.duration);

        std::size_t ticksAtEnd = 0;
        // Runs while the signal is being sent. A start handed on one tick too late would find one
        // entry more than `counted` has.
        QObject::connect(&item, &AdGraphicsItem::sg_finished, &ticks, [&] { ticksAtEnd = ticks.seconds.size(); });
        QSignalSpy finished(&item, &AdGraphicsItem::sg_finished);
        QElapsedTimer clock;
        clock.start();
        // Five distinct values that the item only carries: they must come back in the signal
        // unchanged and in this order.
        item.arm("meta", 11, 22, "/lessons/a.mp4", 33);
        EXPECT_TRUE(item.counting());
        // Five ticks may take 10 seconds and a single one 6, so a slow machine has 5 seconds to
        // spare.
        ASSERT_TRUE(finished.wait(int(c.counted.size()) * 1000 + 5000));

        // 900 ms a tick, so at least 4500 ms for five, leaves room for timers that fire slightly
        // early.
        EXPECT_GE(clock.elapsed(), qint64(c.counted.size()) * 900);
        EXPECT_EQ(ticks.seconds, c.counted);
        EXPECT_EQ(ticksAtEnd, c.counted.size()) << "handed on in the tick that reached 0";
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][0].toString(), "meta");
        EXPECT_EQ(finished[0][1].value<quintptr>(), 11u);
        EXPECT_EQ(finished[0][2].value<quintptr>(), 22u);
        EXPECT_EQ(finished[0][3].toString(), "/lessons/a.mp4");
        EXPECT_EQ(finished[0][4].toInt(), 33);
        EXPECT_EQ(item.seconds_left(), 0);
        EXPECT_FALSE(item.counting());
    }
}

// One item serves the advertisements of several lessons, as the control bar's does. A cached
// picture is shown when its MD5 matches and fetched again when it does not; a path that is not in
// the cache folder is neither read, removed nor downloaded to.
TEST_F(Advertisement, ShowsTheCachedPictureOrFetchesItAndLeavesOtherPathsAlone)
{
    // The name carries the advertisement's own MD5, so a matching name does not admit a path; the
    // folder decides.
    const QString outside = TestEnvironment::root() + "/elsewhere/" + m_ad.src_md5 + ".png";
    const QByteArray stranger = "not the picture";
    // The folder ending in "-x" begins with the cache folder's path as text, so a comparison of
    // prefixes without the separator would take it for the cache folder.
    const struct {
        const char* name;
        QString path;
        QByteArray cached; // null: no file
        // True where a file lies in the cache folder: its hash has to be known before the item can
        // choose between showing and fetching.
        bool hashed;
        int requests;
        QSize shown;
    } cases[] = {
        {"cached with its MD5", m_ad.path, pictureBytes(), true, 0, {kPictureWidth, kPictureHeight}},
        {"cached with another MD5", m_ad.path, stranger, true, 1, {kPictureWidth, kPictureHeight}},
        {"not cached", m_ad.path, {}, false, 1, {kPictureWidth, kPictureHeight}},
        {"outside the cache folder", outside, stranger, false, 0, {0, 0}},
        {"in a folder beside the cache folder", LibraryPath::picture_folder() + "-x/" + m_ad.src_md5 + ".png", stranger, false, 0, {0, 0}},
        {"no path", "", {}, false, 0, {0, 0}},
    };
    AdGraphicsItem item;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ad.path = c.path;
        // Without this, "not cached" would find the picture that the case before it has fetched.
        QFile::remove(c.path);
        if (!c.cached.isNull())
            writeFile(c.path, c.cached);
        const int before = pictureRequests();
        QSignalSpy sized(&item, &AdGraphicsItem::sig_frameSizeChanged);

        item.set_ad(&m_ad);
        if (c.hashed) {
            EXPECT_EQ(sized.count(), 0) << "a cached picture is hashed off the GUI thread";
            EXPECT_EQ(PartTransfer::running(m_ad.path), nullptr) << "nothing is fetched before the hash is known";
        }
        // In the cases without hashing the signal may be sent inside set_ad() already. wait() sees
        // only signals sent after it is called, so the count is looked at first.
        const bool sizeGiven = sized.count() == 1 || sized.wait(20000);
        EXPECT_TRUE(sizeGiven) << m_boxes.join('|').toStdString();

        // A missing signal fails this case without reading an empty spy, and the remaining cases
        // still run.
        if (sizeGiven) {
            EXPECT_EQ(sized[0][0].value<QGraphicsItem*>(), &item);
            // An advertisement without a picture announces its size too, as 0 by 0.
            EXPECT_EQ(QSize(sized[0][1].toInt(), sized[0][2].toInt()), c.shown);
        }
        EXPECT_EQ(item.boundingRect().size().toSize(), c.shown);
        EXPECT_EQ(PartTransfer::running(m_ad.path), nullptr);
        EXPECT_EQ(pictureRequests(), before + c.requests);
        if (c.requests) {
            EXPECT_EQ(readFile(c.path), pictureBytes()) << "the fetched picture replaced the cached one";
        } else if (!c.cached.isNull()) {
            EXPECT_EQ(readFile(c.path), c.cached) << "the file stays as it was";
        }
        EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
    }
}

// The next course's advertisement replaced the one whose picture was still downloading.
TEST_F(Advertisement, APictureOfAnEarlierAdvertisementThatArrivesLateIsNotShown)
{
    AdGraphicsItem item;
    QSignalSpy sized(&item, &AdGraphicsItem::sig_frameSizeChanged);
    // SetUp removed the cached file, so there is nothing to hash and the transfer is running when
    // set_ad() returns.
    item.set_ad(&m_ad);
    ASSERT_NE(PartTransfer::running(m_ad.path), nullptr);
    tree::ItemData withoutPicture;
    withoutPicture.duration = 1;
    item.set_ad(&withoutPicture);
    // Both are awaited, the transfer gone and its file in place: the earlier picture did arrive,
    // so the item had its chance to show it.
    QTRY_VERIFY_WITH_TIMEOUT(!PartTransfer::running(m_ad.path) && QFileInfo::exists(m_ad.path), 20000);
    // The one signal is the second advertisement's empty size; showing the late picture would have
    // sent another.
    ASSERT_EQ(sized.count(), 1);
    EXPECT_EQ(item.boundingRect().size().toSize(), QSize(0, 0));
}

// The picture fills the item; the seconds are white in a darkened circle at its top right, a
// number of two digits starting further left than one of one digit.
TEST_F(Advertisement, DrawsTheSecondsInACircleOverThePicture)
{
    writeFile(m_ad.path, pictureBytes());
    AdGraphicsItem item;
    QSignalSpy sized(&item, &AdGraphicsItem::sig_frameSizeChanged);
    // x runs from 320 - 110 = 210 to 289 and y from 30 to 109, which leaves 30 pixels free at the
    // right edge.
    const QRect circle(kPictureWidth - 110, 30, 80, 80);
    // Goes column by column, so the first hit is the leftmost one. The picture's own grey value is
    // 110, far below 240, so only the nearly white pixels of the number count; -1 means none.
    const auto leftmostWhite = [&](const QImage& image) {
        for (int x = circle.left(); x <= circle.right(); ++x) {
            for (int y = circle.top(); y <= circle.bottom(); ++y) {
                if (qGray(image.pixel(x, y)) > 240)
                    return x;
            }
        }
        return -1;
    };

    // arm() is not called in this test, so nothing counts down and the number drawn is the
    // duration itself.
    m_ad.duration = 7;
    item.set_ad(&m_ad);
    ASSERT_TRUE(sized.wait(10000));
    EXPECT_EQ(item.boundingRect(), QRectF(-kPictureWidth / 2, -kPictureHeight / 2, kPictureWidth, kPictureHeight));
    const QImage oneDigit = rendered(item);
    EXPECT_EQ(oneDigit.pixel(10, 10), kPictureColour);
    EXPECT_EQ(oneDigit.pixel(kPictureWidth - 10, kPictureHeight - 10), kPictureColour);
    // Pixel (222, 69): at half the circle's height, just inside its left edge and clear of the
    // digits in the middle.
    const QRgb shaded = oneDigit.pixel(circle.left() + 12, circle.center().y());
    EXPECT_LT(qBlue(shaded), qBlue(kPictureColour) - 50) << "the circle darkens the picture";
    EXPECT_GT(qBlue(shaded), 0) << "the circle is translucent";

    m_ad.duration = 12;
    item.set_ad(&m_ad);
    ASSERT_TRUE(sized.wait(10000));
    const QImage twoDigits = rendered(item);
    ASSERT_GE(leftmostWhite(oneDigit), 0) << "a white number in the circle";
    // -1 for "nothing white" would pass the comparison below, so it is ruled out first.
    ASSERT_GE(leftmostWhite(twoDigits), 0);
    EXPECT_LT(leftmostWhite(twoDigits), leftmostWhite(oneDigit));
}

// Through the control bar and the real engine: the lesson waits for the countdown, then plays,
// also when the picture could not be fetched.
TEST_F(Advertisement, TheLessonPlaysAfterTheCountdownAlsoWithoutItsPicture)
{
    tree::ItemData lesson;
    lesson.path = s_clip;
    CourseData course;
    // The course holds bare pointers and is itself handed over as a number, so lesson, course and
    // advertisement have to outlive every play in the loop.
    course.files = {&lesson};
    course.ad = &m_ad;
    RouteFault missing;
    missing.kind = RouteFault::Kind::Status;
    missing.status = 404;
    const struct {
        const char* name;
        RouteFault fault;
        QSize picture;
        int boxes;
    } cases[] = {
        {"its picture missing on the server", missing, {0, 0}, 1},
        {"its picture fetched", RouteFault{}, {kPictureWidth, kPictureHeight}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_ad.path);
        s_server->setFault("pictures", c.fault);
        // Three seconds leave time to look at the waiting state before the countdown hands the
        // start on.
        m_ad.duration = 3;
        QSignalSpy started(bar(), &PlayCtrlBar::sg_start);

        bar()->slot_startPlayerAsy(s_clip, reinterpret_cast<quintptr>(&course));
        ASSERT_TRUE(QTest::qWaitFor([] { return visibleInScene<AdGraphicsItem>() != nullptr; }, 10000));
        AdGraphicsItem* ad = visibleInScene<AdGraphicsItem>();
        // One below the 100 of the lesson's caption, which would lie on top.
        EXPECT_EQ(ad->zValue(), 99);
        EXPECT_TRUE(ad->counting());
        // Where a box is expected, its arrival shows that the fetch has ended. Where none is, zero
        // boxes holds from the beginning, so the picture's size is awaited as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_boxes.size() == c.boxes && (c.boxes || !ad->boundingRect().isEmpty()); }, 10000))
            << m_boxes.join('|').toStdString();
        EXPECT_EQ(ad->boundingRect().size().toSize(), c.picture);
        EXPECT_EQ(bar()->state(), 0) << "the lesson waits for the countdown";
        EXPECT_EQ(started.count(), 0);

        ASSERT_TRUE(started.wait(10000));
        EXPECT_EQ(bar()->state(), 1);
        EXPECT_FALSE(ad->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([] {
            zr::WinRenderImpl* video = visibleInScene<zr::WinRenderImpl>();
            return video && !video->boundingRect().isEmpty();
        }, 10000)) << "the engine shows the lesson's frames";
        for (const QString& box : m_boxes)
            EXPECT_TRUE(box.contains("网络错误")) << box.toStdString();
        // The next case waits for an exact number of boxes, so this one's must not be counted with
        // them.
        m_boxes.clear();
        bar()->slot_stopPlayer();
    }
}
