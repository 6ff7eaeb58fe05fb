// The control bar drives the real engine in a real X server: synthetic clicks play, pause, seek
// and stop a generated lesson; screenshots show the picture in each scale, the start page and the
// title strip in full screen.
#include "CourseData.h"
#include "GData.h"
#include "GraphicsView.h"
#include "ItemData.h"
#include "MainWindow.h"
#include "MediaFixtures.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "PlayCtrlBar.h"
#include "SkinWidget.h"
#include "TestEnvironment.h"
#include "TitleBar.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFps = 25;

class ControlBarWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("ZR_AUDIO_DEVICE", "null", 1);
        g_mgr = new share::Mgr("ZrPlayer");
        g_gdata = new GData;
        window = new MainWindow(nullptr);
        g_gdata->set_main_window(window);
        zr::SkinWidget* frame = g_mgr->createSkinForm(window, true, true);
        window->connect_skin(frame);
        frame->showForm();
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            boxes << call.text;
            return 0;
        });

        zr::fixtures::ClipSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.fps = kFps;
        spec.seconds = 20.0;
        clip = TestEnvironment::root() + "/bar-lesson.mp4";
        ASSERT_TRUE(zr::fixtures::writeClip(clip.toStdString(), spec));
        lesson.path = clip;
        course.files = {&lesson};
        bar = window->findChild<PlayCtrlBar*>("playctrlbar");
        view = window->findChild<GraphicsView*>("graphicsView");
    }

    template <typename T>
    T* child(const char* name) const { return bar->findChild<T*>(name); }
    void click(const char* button) const { QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton); }
    QString timeText() const { return child<QLabel>("label_time")->text(); }

    // The whole screen once it `shows` what the test waits for, or the last one taken before
    // the wait ended; kept in ZR_KEEP_SCREENSHOTS (a folder) when that is set.
    static QImage screenshot(const QString& name, const std::function<bool(const QImage&)>& shows)
    {
        const QString path = TestEnvironment::root() + "/" + name + ".png";
        QImage image;
        // The caller checks the image it gets.
        static_cast<void>(QTest::qWaitFor([&] {
            QProcess::execute("import", {"-window", "root", path});
            image = QImage(path);
            return !image.isNull() && shows(image);
        }, 10000));
        if (const char* keep = std::getenv("ZR_KEEP_SCREENSHOTS"))
            QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(name + ".png"));
        return image;
    }

    QRect viewOnScreen() const { return QRect(view->mapToGlobal(QPoint(0, 0)), view->size()); }

    static int frameAt(const QImage& image, QPoint at)
    {
        const QRgb pixel = image.pixel(at);
        return zr::fixtures::frameForColour(qRed(pixel), qGreen(pixel), qBlue(pixel));
    }

    static int brightness(const QImage& image, QPoint at)
    {
        const QRgb pixel = image.pixel(at);
        return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
    }

    void chooseScale(const QString& text) const
    {
        for (QAction* action : view->findChildren<QAction*>()) {
            if (action->text() == text)
                action->trigger();
        }
    }

    // The picture lies in `picture`, with black in `area` beside it where there is room.
    static bool showsPicture(const QImage& image, const QRect& area, const QRect& picture)
    {
        for (QPoint inside : {picture.topLeft() + QPoint(4, 4), picture.bottomRight() - QPoint(4, 4)}) {
            if (frameAt(image, inside) < 0)
                return false;
        }
        if (picture.left() - area.left() > 8 && brightness(image, QPoint(picture.left() - 8, area.center().y())) != 0)
            return false;
        return picture.top() - area.top() <= 8 || brightness(image, QPoint(area.center().x(), picture.top() - 8)) == 0;
    }

    // The picture fills the view in one direction, centred.
    static QRect fitted(const QRect& area)
    {
        const double scale = std::min(double(area.width()) / kWidth, double(area.height()) / kHeight);
        QRect picture(0, 0, int(kWidth * scale), int(kHeight * scale));
        picture.moveCenter(area.center());
        return picture;
    }

    MainWindow* window = nullptr;
    PlayCtrlBar* bar = nullptr;
    GraphicsView* view = nullptr;
    QString clip;
    tree::ItemData lesson;
    CourseData course;
    QStringList boxes;
};

} // namespace

TEST_F(ControlBarWindow, ClicksDriveTheLessonAndTheViewShowsEachScale)
{
    QSignalSpy started(bar, &PlayCtrlBar::sg_start);
    bar->slot_startPlayerAsy(clip, reinterpret_cast<quintptr>(&course));
    ASSERT_TRUE(started.count() == 1 || started.wait(10000));

    const QRect area = viewOnScreen();
    ASSERT_TRUE(area.width() > kWidth + 20 || area.height() > kHeight + 20) << "room for the native size";
    const auto fits = [&](const QImage& image) { return showsPicture(image, area, fitted(area)); };
    EXPECT_TRUE(fits(screenshot("fitted", fits)));

    // Pause and resume: the time moves on again.
    click("pushButton_play");
    EXPECT_EQ(bar->state(), 2);
    const QString paused = timeText();
    click("pushButton_play");
    EXPECT_EQ(bar->state(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return timeText() != paused; }, 3000));

    // A click in the middle of the slider seeks to the middle of the lesson.
    auto* slider = child<QSlider>("horizontalSlider_seek");
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, slider->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeText().startsWith("00:10/00:20"); }, 3000)) << timeText().toStdString();
    const auto inTheMiddle = [&](const QImage& image) {
        const int frame = frameAt(image, area.center());
        return frame >= 10 * kFps && frame <= 12 * kFps;
    };
    EXPECT_TRUE(inTheMiddle(screenshot("middle", inTheMiddle)));

    chooseScale("Origin Size");
    QRect native(0, 0, kWidth, kHeight);
    native.moveCenter(area.center());
    const auto showsNative = [&](const QImage& image) { return showsPicture(image, area, native); };
    EXPECT_TRUE(showsNative(screenshot("origin-size", showsNative)));
    chooseScale("Free Scale");
    EXPECT_TRUE(fits(screenshot("free-scale", fits)));

    // In full screen the title strip comes with the controls over the picture.
    click("pushButton_full");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->is_full_screen(); }, 3000));
    // Xvfb runs no window manager, which would give the full-screen frame the whole screen.
    const QString frameId = QString::number(window->window()->winId());
    QProcess::execute("xdotool", {"windowmove", frameId, "0", "0", "windowsize", frameId, "1920", "1080"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->width() == 1920 && view->height() == 1080; }, 3000));
    // The pointer rests at the centre of the screen, so the move goes elsewhere.
    QTest::mouseMove(view->viewport(), QPoint(view->width() / 3, view->height() / 3));
    auto* strip = window->findChild<TitleBar*>();
    if (!strip)
        strip = view->findChild<TitleBar*>();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isVisible(); }, 2000));
    EXPECT_EQ(strip->title(), clip);
    const QRect stripArea(strip->mapToGlobal(QPoint(0, 0)), strip->size());
    EXPECT_EQ(stripArea.top(), 0);
    const QPoint underStrip(10, stripArea.center().y());
    const QPoint belowStrip(10, stripArea.bottom() + 12);
    // The strip darkens the picture beneath it.
    const auto darkened = [&](const QImage& image) {
        const int below = brightness(image, belowStrip);
        return frameAt(image, belowStrip) >= 0 && brightness(image, underStrip) < below * 6 / 10;
    };
    const QImage full = screenshot("full-screen", darkened);
    EXPECT_EQ(stripArea.width(), full.width());
    EXPECT_TRUE(darkened(full));
    click("pushButton_full");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->is_full_screen() && view->width() < 1920; }, 3000));

    EXPECT_EQ(bar->state(), 1);
    click("toolButton_stop");
    EXPECT_EQ(bar->state(), 0);
    EXPECT_FALSE(view->start_page_hidden());
    // The edition's picture fills the page's middle; its edge shows the page's own background.
    const QPoint edge = view->findChild<QWidget*>("StartForm")->mapToGlobal(QPoint(4, 4));
    const auto startPage = [&](const QImage& image) { return QColor(image.pixel(edge)) == QColor("#16181c"); };
    EXPECT_TRUE(startPage(screenshot("stopped", startPage))) << "the start page's background";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}
