// Lessons of a course watched from downloaded files, against the loopback test platform: the
// download through its signed URL with pause and continue, play from disk through the course
// page and the real play chain, and a signature that has expired.
#include "CourseData.h"
#include "CourseDetailForm.h"
#include "CourseListForm.h"
#include "DownCtrl.h"
#include "DownloadPlatformTest.h"
#include "GData.h"
#include "HVTree.h"
#include "HttpDownload.h"
#include "ItemData.h"
#include "ListForm.h"
#include "MainWindow.h"
#include "PartTransfer.h"
#include "PlayCtrlBar.h"
#include "PlayItemWidget.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// An unreadable file gives an empty array, so comparing it with a lesson's bytes fails rather than
// passes.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drives the real list panel and its rows, on top of the shared platform and login.
class LessonDownload : public DownloadPlatformTest
{
protected:
    static ListForm* panel() { return g_gdata->mainWindow->findChild<ListForm*>(); }

    // The course's page as the list panel opens it.
    static HVTree* coursePage()
    {
        // Opening the course makes its page the current one of the stack. If another kind of page
        // is on top the cast fails, and the caller gets null to assert on.
        panel()->slot_showCourse(DownloadCatalogue::kUser, DownloadCatalogue::kCourse, "分类/下载课程");
        auto* stack = panel()->findChild<CourseListForm*>()->findChild<QStackedWidget*>("stackedWidget");
        auto* page = qobject_cast<CourseDetailForm*>(stack->currentWidget());
        return page ? page->lesson_tree() : nullptr;
    }

    // A click as the user makes it, after the row's click lock has passed.
    static void click(PlayItemWidget* row)
    {
        // Calls the timer's slot directly to release the lock, so two clicks in a row both count
        // without a real wait.
        row->slot_timer();
        row->on_toolButton_download_clicked();
    }
};

} // namespace

// Follows one lesson through NotDownloaded, Downloading, Paused, Downloading and Downloaded, and
// then plays a second one. The big lesson's 128 MiB leave time to pause in the middle.
TEST_F(LessonDownload, DownloadsPausesContinuesFinishesOnceAndPlaysFromDisk)
{
    clearDownloads();
    HVTree* lessons = coursePage();
    ASSERT_NE(lessons, nullptr);
    PlayItemWidget* big = row(*lessons, "dl/big.bin");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->state(), PlayItemWidget::NotDownloaded);
    const QString path = lessonPath("dl/big.bin");
    // The row keeps one HttpDownload over the pause, so these spies see both halves of the
    // transfer.
    QSignalSpy progress(big->download(), &HttpDownload::sg_progress);
    QSignalSpy finished(big->download(), &HttpDownload::sg_finished);

    click(big);
    ASSERT_EQ(big->state(), PlayItemWidget::Downloading) << boxTexts().join('|').toStdString();
    EXPECT_EQ(big->findChild<QToolButton*>("toolButton_download")->text(), g_gdata->language.text(102));
    // Waits for the first whole KiB: a pause before any data would leave no part file to continue
    // from.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty() && progress.last()[0].toInt() > 0; }, 20000));
    click(big);
    EXPECT_EQ(big->state(), PlayItemWidget::Paused);
    // The row shows Paused at once, but the transfer may still be winding down. The part file's
    // size can be trusted only after it has ended.
    ASSERT_TRUE(allEnded());
    const qint64 paused = QFileInfo(path + ".part").size();
    ASSERT_GT(paused, 0);
    ASSERT_LT(paused, DownloadCatalogue::kBigSize) << "the lesson finished before the pause";
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(finished.isEmpty());

    // Drops the reports from before the pause, so that first() below is the first one of the
    // continued transfer.
    progress.clear();
    click(big);
    ASSERT_EQ(big->state(), PlayItemWidget::Downloading) << boxTexts().join('|').toStdString();
    ASSERT_TRUE(finished.wait(60000)) << boxTexts().join('|').toStdString();
    ASSERT_TRUE(allEnded());
    // Counted from the part file on: the platform sent the rest from the offset.
    ASSERT_FALSE(progress.isEmpty());
    // Progress is in KiB. With a pause at 10 MiB the first report must be 10240 or more; a restart
    // from zero would begin lower.
    EXPECT_GE(progress.first()[0].toInt(), paused / 1024);
    // The total is that of the whole lesson, 131072 KiB, not just of the rest that was sent.
    EXPECT_EQ(progress.last()[1].toInt(), DownloadCatalogue::kBigSize / 1024);
    EXPECT_EQ(finished.size(), 1);
    // Comparing every byte shows that the two halves join without a gap or an overlap.
    EXPECT_EQ(readFile(path), s_catalogue->bytes("dl/big.bin"));
    EXPECT_FALSE(QFileInfo::exists(path + ".part"));
    EXPECT_EQ(big->state(), PlayItemWidget::Downloaded);
    EXPECT_FALSE(big->findChild<QToolButton*>("toolButton_download")->isHidden());
    EXPECT_EQ(big->findChild<QToolButton*>("toolButton_download")->text(), g_gdata->language.text(105));
    EXPECT_TRUE(big->findChild<QLabel*>("label_progress")->isHidden());
    // A finished row must have left the queue.
    EXPECT_FALSE(DownCtrl::instance()->queued(big));
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();

    // The clip, downloaded, plays from its file when its button is clicked.
    PlayItemWidget* clip = row(*lessons, "dl/clip.mp4");
    ASSERT_NE(clip, nullptr);
    QSignalSpy clipDone(clip->download(), &HttpDownload::sg_finished);
    click(clip);
    ASSERT_EQ(clip->state(), PlayItemWidget::Downloading) << boxTexts().join('|').toStdString();
    ASSERT_TRUE(clipDone.wait(20000)) << boxTexts().join('|').toStdString();
    PlayCtrlBar* bar = g_gdata->mainWindow->findChild<PlayCtrlBar*>("playctrlbar");
    QSignalSpy started(bar, &PlayCtrlBar::sg_start);
    // The same button as before: with the clip on disk, this click plays instead of downloading.
    click(clip);
    ASSERT_TRUE(started.wait(20000)) << boxTexts().join('|').toStdString();
    EXPECT_EQ(bar->current_url(), lessonPath("dl/clip.mp4"));
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
    bar->slot_stopPlayer();
}

// The platform refuses a signature whose time has passed; the failure keeps the part file and
// every lesson file that is already whole.
TEST_F(LessonDownload, AnExpiredSignatureFailsAndKeepsWhatIsOnDisk)
{
    clearDownloads();
    const QString target = lessonPath("dl/a.bin");
    // A true beginning of the lesson, 5000 bytes, as an interrupted download would leave it.
    const QByteArray part = s_catalogue->bytes("dl/a.bin").left(5000);
    QDir().mkpath(QFileInfo(target).path());
    QFile partFile(target + ".part");
    ASSERT_TRUE(partFile.open(QIODevice::WriteOnly));
    partFile.write(part);
    partFile.close();
    const QString whole = lessonPath("dl/b.bin");
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::WriteOnly));
    wholeFile.write(s_catalogue->bytes("dl/b.bin"));
    wholeFile.close();

    // Signed correctly, but for a minute ago, so the time is the one thing the platform can object
    // to.
    const QString url = signedMediaUrl(s_platform->address(), "dl/a.bin", QDateTime::currentSecsSinceEpoch() - 60);
    // The part after "sig=" is the signature in hex; the check below makes sure that the message
    // shown to the user does not carry it.
    const QString mac = url.section("sig=", 1);
    // The first target has just a part file, the second a whole lesson; both must come through the
    // failure unchanged.
    for (const QString& file : {target, whole}) {
        m_boxes.clear();
        HttpDownload download(url, file, downloadDir());
        QSignalSpy failed(&download, &HttpDownload::sg_failed);
        // Starting works even so: the refusal arrives later, through sg_failed.
        ASSERT_TRUE(download.start());
        ASSERT_TRUE(failed.wait(20000));
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes[0].title, "错误");
        EXPECT_TRUE(m_boxes[0].text.contains("403")) << m_boxes[0].text.toStdString();
        EXPECT_FALSE(m_boxes[0].text.contains(mac)) << m_boxes[0].text.toStdString();
    }
    // The body of the 403 answer must not have been added to the part file.
    EXPECT_EQ(readFile(target + ".part"), part);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(readFile(whole), s_catalogue->bytes("dl/b.bin"));
}

// A transfer that ends well with fewer bytes than the library lists is no lesson.
TEST_F(LessonDownload, ALessonShorterThanTheLibrarySaysIsNotFinished)
{
    clearDownloads();
    HVTree* lessons = coursePage();
    ASSERT_NE(lessons, nullptr);
    PlayItemWidget* lesson = row(*lessons, "dl/short.bin");
    ASSERT_NE(lesson, nullptr);
    QSignalSpy failed(lesson->download(), &HttpDownload::sg_failed);
    click(lesson);
    ASSERT_EQ(lesson->state(), PlayItemWidget::Downloading) << boxTexts().join('|').toStdString();
    // The transfer itself succeeds; it is the comparison with the listed size that turns it into a
    // failure.
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_EQ(lesson->state(), PlayItemWidget::Failed);
    EXPECT_EQ(lesson->findChild<QToolButton*>("toolButton_download")->text(), "重新下载");
    // The incomplete data must not appear under the lesson's final name, where it would count as
    // downloaded.
    EXPECT_FALSE(QFileInfo::exists(lessonPath("dl/short.bin")));
    ASSERT_EQ(m_boxes.size(), 1);
    // The library lists 2 MiB = 2097152 bytes and the server holds half of that, 1048576, which
    // the message has to name.
    EXPECT_TRUE(m_boxes[0].text.contains("1048576")) << m_boxes[0].text.toStdString();
    // A failed row leaves the queue as a finished one does.
    EXPECT_FALSE(DownCtrl::instance()->queued(lesson));
}
