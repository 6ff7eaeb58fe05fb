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

    // The whole screen; kept in ZR_KEEP_SCREENSHOTS (a folder) when that is set.
    QImage screenshot(const QString& name) const
    {
        QTest::qWait(300);
        const QString path = TestEnvironment::root() + "/" + name + ".png";
        QProcess::execute("import", {"-window", "root", path});
        if (const char* keep = std::getenv("ZR_KEEP_SCREENSHOTS"))
            QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(name + ".png"));
        return QImage(path);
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
        QTest::qWait(100);
    }

    // The picture fills the view in one direction, centred, with black beside it.
    static void expectFitted(const QImage& image, const QRect& area)
    {
        const double scale = std::min(double(area.width()) / kWidth, double(area.height()) / kHeight);
        QRect picture(0, 0, int(kWidth * scale), int(kHeight * scale));
        picture.moveCenter(area.center());
        for (QPoint inside : {picture.topLeft() + QPoint(4, 4), picture.bottomRight() - QPoint(4, 4)})
            EXPECT_GE(frameAt(image, inside), 0) << inside.x() << "," << inside.y();
        if (picture.left() - area.left() > 8) {
            EXPECT_EQ(brightness(image, QPoint(area.left() + 3, area.center().y())), 0);
        }
        if (picture.top() - area.top() > 8) {
            EXPECT_EQ(brightness(image, QPoint(area.center().x(), area.top() + 3)), 0);
        }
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
    ASSERT_TRUE(started.wait(10000) || started.count() == 1);
    QTest::qWait(1500);

    const QRect area = viewOnScreen();
    ASSERT_TRUE(area.width() > kWidth + 20 || area.height() > kHeight + 20) << "room for the native size";
    expectFitted(screenshot("fitted"), area);

    // Pause: the time stands still; resume: it moves on.
    click("pushButton_play");
    EXPECT_EQ(bar->state(), 2);
    QTest::qWait(600);
    const QString paused = timeText();
    QTest::qWait(800);
    EXPECT_EQ(timeText(), paused);
    click("pushButton_play");
    EXPECT_EQ(bar->state(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return timeText() != paused; }, 3000));

    // A click in the middle of the slider seeks to the middle of the lesson.
    auto* slider = child<QSlider>("horizontalSlider_seek");
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, slider->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeText().startsWith("00:10/00:20"); }, 3000)) << timeText().toStdString();
    const int middle = frameAt(screenshot("middle"), area.center());
    EXPECT_GE(middle, 10 * kFps);
    EXPECT_LE(middle, 12 * kFps);

    chooseScale("Origin Size");
    const QImage native = screenshot("origin-size");
    QRect picture(0, 0, kWidth, kHeight);
    picture.moveCenter(area.center());
    EXPECT_GE(frameAt(native, picture.topLeft() + QPoint(4, 4)), 0);
    EXPECT_GE(frameAt(native, picture.bottomRight() - QPoint(4, 4)), 0);
    if (area.width() > kWidth + 20) {
        EXPECT_EQ(brightness(native, QPoint(picture.left() - 8, area.center().y())), 0);
    }
    if (area.height() > kHeight + 20) {
        EXPECT_EQ(brightness(native, QPoint(area.center().x(), picture.top() - 8)), 0);
    }
    chooseScale("Free Scale");
    expectFitted(screenshot("free-scale"), area);

    // In full screen the title strip comes with the controls over the picture.
    click("pushButton_full");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->is_full_screen(); }, 3000));
    // Xvfb runs no window manager, which would give the full-screen frame the whole screen.
    const QString frameId = QString::number(window->window()->winId());
    QProcess::execute("xdotool", {"windowmove", frameId, "0", "0", "windowsize", frameId, "1920", "1080"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->width() == 1920 && view->height() == 1080; }, 3000));
    QTest::qWait(1200);
    // The pointer rests at the centre of the screen, so the move goes elsewhere.
    QTest::mouseMove(view->viewport(), QPoint(view->width() / 3, view->height() / 3));
    auto* strip = window->findChild<TitleBar*>();
    if (!strip)
        strip = view->findChild<TitleBar*>();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isVisible(); }, 2000));
    EXPECT_EQ(strip->title(), clip);
    const QImage full = screenshot("full-screen");
    const QRect stripArea(strip->mapToGlobal(QPoint(0, 0)), strip->size());
    EXPECT_EQ(stripArea.top(), 0);
    EXPECT_EQ(stripArea.width(), full.width());
    const QPoint underStrip(10, stripArea.center().y());
    const QPoint belowStrip(10, stripArea.bottom() + 12);
    EXPECT_GE(frameAt(full, belowStrip), 0);
    EXPECT_LT(brightness(full, underStrip), brightness(full, belowStrip) * 6 / 10) << "the strip darkens the picture";
    click("pushButton_full");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->is_full_screen() && view->width() < 1920; }, 3000));

    EXPECT_EQ(bar->state(), 1);
    click("toolButton_stop");
    EXPECT_EQ(bar->state(), 0);
    EXPECT_FALSE(view->start_page_hidden());
    const QImage stopped = screenshot("stopped");
    const QRgb page = stopped.pixel(viewOnScreen().center());
    EXPECT_EQ(QColor(page), QColor("#16181c")) << "the start page's background";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}
