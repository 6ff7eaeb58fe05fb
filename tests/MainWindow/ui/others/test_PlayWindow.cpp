// The main window in a real X server plays a lesson; a screenshot shows its picture.
#include "CourseData.h"
#include "GData.h"
#include "ItemData.h"
#include "MainWindow.h"
#include "MediaFixtures.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "PlayCtrlBar.h"
#include "SkinWidget.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(PlayWindow, ScreenshotShowsTheLessonsPicture)
{
    setenv("ZR_AUDIO_DEVICE", "null", 1);
    g_mgr = new share::Mgr("ZrPlayer");
    g_gdata = new GData;
    auto* window = new MainWindow(nullptr);
    g_gdata->set_main_window(window);
    zr::SkinWidget* frame = g_mgr->createSkinForm(window, true, true);
    window->connect_skin(frame);
    frame->showForm();
    zr::MessageBox::setHook([](const zr::MessageBox::Call&) { return 0; });

    zr::fixtures::ClipSpec spec;
    spec.width = 640;
    spec.height = 360;
    spec.seconds = 6.0;
    const QString clip = TestEnvironment::root() + "/window-lesson.mp4";
    ASSERT_TRUE(zr::fixtures::writeClip(clip.toStdString(), spec));
    tree::ItemData lesson;
    lesson.path = clip;
    CourseData course;
    course.files = {&lesson};

    auto* bar = window->findChild<PlayCtrlBar*>("playctrlbar");
    QSignalSpy started(bar, &PlayCtrlBar::sg_start);
    bar->slot_startPlayerAsy(clip, reinterpret_cast<quintptr>(&course));
    ASSERT_TRUE(started.wait(10000) || started.count() == 1);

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
        return zr::fixtures::frameForColour(qRed(pixel), qGreen(pixel), qBlue(pixel)) >= 0;
    }, 10000);
    EXPECT_TRUE(shown) << "the centre of the screen shows " << std::hex << pixel;
    if (const char* keep = std::getenv("ZR_KEEP_SCREENSHOT"))
        QFile::copy(shot, QString::fromLocal8Bit(keep));
    bar->slot_stopPlayer();
}
