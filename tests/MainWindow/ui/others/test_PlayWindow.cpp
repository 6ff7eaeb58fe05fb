// The main window in a real X server plays a lesson after the course's advertisement; screenshots
// show the advertisement's picture with its countdown, then the lesson's picture, the course's
// caption over it inside its margin and the course's text strip below it.
#include "AdLabel.h"
#include "CourseData.h"
#include "GData.h"
#include "ItemData.h"
#include "LibraryPath.h"
#include "MainWindow.h"
#include "MediaFixtures.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "PlayCtrlBar.h"
#include "SkinWidget.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The caption's light grey, which no frame of the generated lessons has.
bool isCaptionGrey(QRgb pixel)
{
    // The largest difference of the three channels decides, so each one must lie between 186 and
    // 198.
    return std::max({std::abs(qRed(pixel) - 192), std::abs(qGreen(pixel) - 192), std::abs(qBlue(pixel) - 192)}) <= 6;
}

// Where `shot` shows the caption's grey inside `area`; empty when it does not.
QRect captionIn(const QImage& shot, const QRect& area)
{
    // Starts as a null rectangle, which a union ignores. Each match then widens it, so the result
    // is the box around all grey pixels, gaps included.
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isCaptionGrey(shot.pixel(x, y)))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// The orange of the advertisement's picture, which no frame of the generated lessons has.
constexpr QRgb kAdOrange = 0xffe68c28;

bool near(QRgb pixel, QRgb colour, int tolerance)
{
    // Alpha is left out of the comparison. The tolerance is per channel, not a sum over the three.
    return std::max({std::abs(qRed(pixel) - qRed(colour)), std::abs(qGreen(pixel) - qGreen(colour)),
                     std::abs(qBlue(pixel) - qBlue(colour))}) <= tolerance;
}

// The course's advertisement, its picture already in the cache folder.
void cacheAdvertisement(tree::ItemData& ad, const QSize& size)
{
    // The result goes into `ad` instead of a return value because the ASSERT macros below need a
    // function that returns void.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(kAdOrange);
    ad.file_type = tree::ItemData::kAdPicture;
    ad.duration = 3;
    ad.upload_key = "ads/window-ad.png";
    QDir().mkpath(LibraryPath::picture_folder());
    // The final name depends on the MD5 of the encoded file, which is known only after saving. So
    // the picture is saved under a passing name, hashed and then renamed to the path that
    // LibraryPath gives for that hash and key.
    const QString saved = LibraryPath::picture_folder() + "/saved.png";
    ASSERT_TRUE(picture.save(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ad.src_md5 = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
    ad.path = LibraryPath::picture(LibraryPath::picture_folder(), ad.src_md5, ad.upload_key);
    ASSERT_TRUE(QFile::rename(saved, ad.path));
}

} // namespace

TEST(PlayWindow, ScreenshotsShowTheLessonsPictureCaptionAndTextStrip)
{
    // Set before the manager and the window exist, so whatever reads it while they are built
    // already sees it.
    setenv("ZR_AUDIO_DEVICE", "null", 1);
    g_mgr = new share::Mgr("ZrPlayer");
    g_gdata = new GData;
    auto* window = new MainWindow(nullptr);
    g_gdata->set_main_window(window);
    zr::SkinWidget* frame = g_mgr->createSkinForm(window, true, true);
    window->connect_skin(frame);
    frame->showForm();
    // Answers each message box call with 0, since nobody is there to click.
    zr::MessageBox::setHook([](const zr::MessageBox::Call&) { return 0; });

    zr::fixtures::ClipSpec spec;
    spec.width = 640;
    spec.height = 360;
    spec.seconds = 6.0;
    const QString clip = TestEnvironment::root() + "/window-lesson.mp4";
    ASSERT_TRUE(zr::fixtures::writeClip(clip.toStdString(), spec));
    // The lesson, the node and the advertisement are locals to which the course holds plain
    // pointers. They have to live as long as the window may play them, which is why the player is
    // stopped at the end of the test.
    tree::ItemData lesson;
    lesson.path = clip;
    CourseData course;
    course.files = {&lesson};
    course.mark_content = "MOVING CAPTION";
    course.show_mark = 1;
    tree::ItemData node;
    node.remark2 = R"({"text":"TEXT STRIP","color":"white","font":14})";
    course.course_item = &node;
    tree::ItemData ad;
    cacheAdvertisement(ad, {640, 360});
    course.ad = &ad;

    auto* bar = window->findChild<PlayCtrlBar*>("playctrlbar");
    // The spy is connected before the start, so no sg_start can be missed.
    QSignalSpy started(bar, &PlayCtrlBar::sg_start);
    // The course travels as a number holding its address; nothing is copied here, so `course` must
    // stay in place during playback.
    bar->slot_startPlayerAsy(clip, reinterpret_cast<quintptr>(&course));

    // The picture is fitted to the view like the lesson's; the seconds are white in a darkened
    // circle 30 of the picture's pixels from its right and top edges.
    const QWidget* viewport = window->findChild<QGraphicsView*>("graphicsView")->viewport();
    // Global coordinates, because the screenshots are of the root window and not of this one.
    const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    // The smaller ratio keeps the whole picture in view. A 1280 x 900 view gives min(2, 2.5) = 2,
    // so the picture is 1280 x 720 and centred, with bars above and below.
    const double scale = std::min(area.width() / 640.0, area.height() / 360.0);
    const QSize picture(int(640 * scale), int(360 * scale));
    const QRect videoRect(area.center() - QPoint(picture.width() / 2, picture.height() / 2), picture);
    // 110 is the 30 pixels to the edge plus the circle's width of 80. At scale 2 the square starts
    // 1060 from the picture's left and is 160 wide, so it ends at 1220, 60 short of 1280.
    const QRect circle(videoRect.left() + int((640 - 110) * scale), videoRect.top() + int(30 * scale), int(80 * scale),
                       int(80 * scale));
    const QString countdown = TestEnvironment::root() + "/countdown.png";
    int white = 0;
    QRgb corner = 0;
    QRgb shade = 0;
    const bool adShown = QTest::qWaitFor([&] {
        QProcess::execute("import", {"-window", "root", countdown});
        const QImage image(countdown);
        // A failed screenshot is tried again. Once the lesson has started, no shot may pass as the
        // advertisement any more.
        if (image.isNull() || started.count())
            return false;
        corner = image.pixel(videoRect.topLeft() + QPoint(10, 10));
        // A sixth of the way in at mid-height is inside the circle but left of the digits.
        shade = image.pixel(circle.left() + circle.width() / 6, circle.center().y());
        white = 0;
        for (int y = circle.top(); y <= circle.bottom(); ++y) {
            // The orange itself has a grey value of 155, well under 230, so only the digits are
            // counted.
            for (int x = circle.left(); x <= circle.right(); ++x)
                white += qGray(image.pixel(x, y)) > 230 ? 1 : 0;
        }
        return near(corner, kAdOrange, 8) && white > 20;
    }, 10000);
    EXPECT_TRUE(adShown) << "corner " << std::hex << corner << std::dec << ", " << white << " white pixels in the circle";
    // Integer division makes the expected shade 139, 85, 24; the tolerance of 12 still keeps it
    // far from the undarkened 230, 140, 40.
    EXPECT_TRUE(near(shade, qRgb(qRed(kAdOrange) * 155 / 255, qGreen(kAdOrange) * 155 / 255, qBlue(kAdOrange) * 155 / 255), 12))
        << "the circle darkens the picture: " << std::hex << shade;
    EXPECT_EQ(started.count(), 0) << "the lesson waits for the countdown";
    // The count is looked at first because wait() only notices signals that arrive after it is
    // called.
    ASSERT_TRUE(started.count() == 1 || started.wait(10000));

    const QString shot = TestEnvironment::root() + "/playing.png";
    const QRect video = window->findChild<QWidget*>("graphicsView")->geometry();
    const QPoint centre = window->mapToGlobal(video.center());
    QRgb pixel = 0;
    const bool shown = QTest::qWaitFor([&] {
        QProcess::execute("import", {"-window", "root", shot});
        const QImage image(shot);
        if (image.isNull())
            return false;
        pixel = image.pixel(centre);
        // A result of 0 or more means that the colour belongs to a frame of the generated clip, so
        // any frame will do and the test need not hit a certain moment.
        return zr::fixtures::frameForColour(qRed(pixel), qGreen(pixel), qBlue(pixel)) >= 0;
    }, 10000);
    EXPECT_TRUE(shown) << "the centre of the screen shows " << std::hex << pixel;

    // The lesson's picture is fitted as the advertisement's was; the caption keeps 30 of the
    // picture's pixels from its edges.
    const int margin = int(30 * scale) - 1;
    QRect text;
    const bool captionShown = QTest::qWaitFor([&] {
        QProcess::execute("import", {"-window", "root", shot});
        const QImage image(shot);
        if (image.isNull())
            return false;
        text = captionIn(image, videoRect);
        // A width of more than 40 pixels keeps a few stray grey ones from passing as the caption.
        return text.width() > 40;
    }, 10000);
    ASSERT_TRUE(captionShown) << "no caption over the video";
    EXPECT_TRUE(videoRect.adjusted(margin, margin, -margin, -margin).contains(text))
        << text.x() << "," << text.y() << " " << text.width() << "x" << text.height();

    auto* strip = window->findChild<AdLabel*>();
    ASSERT_TRUE(strip && strip->isVisible());
    // Each poll overwrote the same file, so this is the shot in which the caption was found.
    const QImage image(shot);
    const QRect band(strip->mapToGlobal(QPoint(0, 0)), strip->size());
    white = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        // Only the first 200 columns are searched for the text; the band's own colour is sampled
        // near its right end.
        for (int x = band.left(); x < band.left() + 200; ++x)
            white += qGray(image.pixel(x, y)) > 230 ? 1 : 0;
    }
    EXPECT_GT(white, 30) << "the strip's white text";
    EXPECT_LT(qGray(image.pixel(band.right() - 5, band.center().y())), 60) << "the strip's dark band";
    if (const char* keep = std::getenv("ZR_KEEP_SCREENSHOT")) {
        // QFile::copy does not replace an existing file, so a shot kept earlier under this name
        // stays.
        QFile::copy(shot, QString::fromLocal8Bit(keep));
        QFile::copy(countdown, QString::fromLocal8Bit(keep) + ".countdown.png");
    }
    // Stops playback while the course and its items are still in scope.
    bar->slot_stopPlayer();
}
