// The README's road on the embedded demo: the program's own folder with its network module and
// demo catalogue, demo01 logged in, a lesson of a course watched from downloaded files downloaded
// and played from disk.
#include "CourseData.h"
#include "GData.h"
#include "HVTree.h"
#include "HttpDownload.h"
#include "ItemData.h"
#include "LibraryTest.h"
#include "MainWindow.h"
#include "PlayCtrlBar.h"
#include "PlayItemWidget.h"
#include "StudentData.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>

namespace {

class DemoDownload : public LibraryTest
{
protected:
    static void SetUpTestSuite()
    {
        // Set before the suite's setup, so that it is in the environment by the time the program's
        // parts start.
        setenv("ZR_AUDIO_DEVICE", "null", 1);
        LibraryTest::SetUpTestSuite();
    }
};

} // namespace

// Walks from the login to playback through the row's one button: the first click downloads, and
// once the row is Downloaded the next click plays the file.
TEST_F(DemoDownload, ALessonOfTheDemoDownloadsAndPlaysFromItsFile)
{
    StudentData* student = logInWithLibrary("demo01", "MqDemo#01");
    ASSERT_NE(student, nullptr);
    CourseData* course = nullptr;
    // Takes the first course with play type 1, which is the type watched from files. The second
    // condition keeps later courses from replacing it, and lets the search go on if course_data()
    // gave null.
    for (CourseData* each : student->courses) {
        if (each->play_type == 1 && !course)
            course = student->course_data(each->course_id);
    }
    ASSERT_NE(course, nullptr);

    HVTree lessons;
    lessons.set_course(course);
    // The first video lesson, its folders opened.
    const auto video = std::find_if(course->files.begin(), course->files.end(), [](const tree::ItemData* item) {
        return item->category == tree::ItemData::kFile && item->file_type == 1 && item->item;
    });
    ASSERT_NE(video, course->files.end());
    for (QTreeWidgetItem* folder = (*video)->item->parent(); folder; folder = folder->parent())
        folder->setExpanded(true);
    auto* row = qobject_cast<PlayItemWidget*>(lessons.itemWidget((*video)->item, 0));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->download(), nullptr);
    // The spy is in place before the click, so even a very quick download cannot finish unseen.
    QSignalSpy finished(row->download(), &HttpDownload::sg_finished);
    row->on_toolButton_download_clicked();
    ASSERT_EQ(row->state(), PlayItemWidget::Downloading) << boxTexts().join('|').toStdString();
    ASSERT_TRUE(finished.wait(30000)) << boxTexts().join('|').toStdString();
    EXPECT_EQ(row->state(), PlayItemWidget::Downloaded);
    EXPECT_TRUE(QFileInfo(row->path()).isFile());

    PlayCtrlBar* bar = g_gdata->mainWindow->findChild<PlayCtrlBar*>("playctrlbar");
    QSignalSpy started(bar, &PlayCtrlBar::sg_start);
    // This tree stands alone, outside the course page, so the test makes the link that carries the
    // row's play request to the control bar.
    QObject::connect(&lessons, &HVTree::sg_play, bar, &PlayCtrlBar::slot_startPlayerAsy);
    row->on_toolButton_download_clicked();
    ASSERT_TRUE(started.wait(20000)) << boxTexts().join('|').toStdString();
    // The bar must have been given the local file, not a URL.
    EXPECT_EQ(bar->current_url(), row->path());
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    // Playback is still running here; it is stopped before the test's own tree goes away.
    bar->slot_stopPlayer();
}
