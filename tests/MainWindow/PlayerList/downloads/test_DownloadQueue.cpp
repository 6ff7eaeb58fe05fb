// Lessons started against a platform whose media answer two seconds late and whose signed URLs
// one second late: three rows with two download slots, where the third waits and starts once
// one of the first two finishes, fails or is paused; and the wait for a signed URL.
#include "DownCtrl.h"
#include "DownloadPlatformTest.h"
#include "GData.h"
#include "HVTree.h"
#include "HttpDownload.h"
#include "PartTransfer.h"
#include "PlayItemWidget.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class DownloadQueue : public DownloadPlatformTest
{
protected:
    static QString buttonText(const PlayItemWidget* row)
    {
        return row->findChild<QToolButton*>("toolButton_download")->text();
    }
};

} // namespace

TEST_F(DownloadQueue, TheThirdRowWaitsAndStartsWhenASlotFrees)
{
    const struct {
        const char* what;
        const char* first; // the row whose end frees a slot
        int firstEnds;     // its state then
    } cases[] = {
        {"finished", "dl/a.bin", PlayItemWidget::Downloaded},
        {"failed", "dl/gone.bin", PlayItemWidget::Failed},
        {"paused", "dl/a.bin", PlayItemWidget::Paused},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        clearDownloads();
        HVTree lessons;
        lessons.set_course(course());
        PlayItemWidget* first = row(lessons, c.first);
        PlayItemWidget* second = row(lessons, "dl/b.bin");
        PlayItemWidget* third = row(lessons, "dl/c.bin");
        ASSERT_TRUE(first && second && third) << c.what;

        first->on_toolButton_download_clicked();
        second->on_toolButton_download_clicked();
        third->on_toolButton_download_clicked();
        ASSERT_EQ(first->state(), PlayItemWidget::Downloading) << c.what << " " << boxTexts().join('|').toStdString();
        ASSERT_EQ(second->state(), PlayItemWidget::Downloading) << c.what << " " << boxTexts().join('|').toStdString();
        EXPECT_EQ(buttonText(third), g_gdata->language.text(141)) << c.what;
        EXPECT_TRUE(third->queued()) << c.what;
        EXPECT_EQ(third->state(), PlayItemWidget::NotDownloaded) << c.what;

        if (c.firstEnds == PlayItemWidget::Paused) {
            first->slot_timer();
            first->on_toolButton_download_clicked();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return first->state() == c.firstEnds; }, 20000)) << c.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return third->state() == PlayItemWidget::Downloading; }, 20000)) << c.what;
        EXPECT_FALSE(third->queued()) << c.what;
        EXPECT_FALSE(first->queued()) << c.what;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return second->state() == PlayItemWidget::Downloaded && third->state() == PlayItemWidget::Downloaded;
        }, 20000)) << c.what << " " << boxTexts().join('|').toStdString();
        EXPECT_TRUE(DownCtrl::instance()->queue().isEmpty()) << c.what;
        EXPECT_EQ(boxTexts().size(), c.firstEnds == PlayItemWidget::Failed ? 1 : 0) << c.what;
        ASSERT_TRUE(allEnded()) << c.what;
    }
}

// The start waits for its signed URL in a local event loop; a pause or a second start in that
// wait leaves one download, or none.
TEST_F(DownloadQueue, APauseOrASecondStartDuringTheSignedUrlWaitLeavesOneState)
{
    clearDownloads();
    HVTree lessons;
    lessons.set_course(course());
    PlayItemWidget* paused = row(lessons, "dl/a.bin");
    QTimer::singleShot(300, paused, [paused] {
        paused->slot_timer();
        paused->on_toolButton_download_clicked();
    });
    paused->on_toolButton_download_clicked();
    EXPECT_EQ(paused->state(), PlayItemWidget::Paused);
    EXPECT_FALSE(PartTransfer::running(lessonPath("dl/a.bin")));
    EXPECT_FALSE(paused->queued());

    PlayItemWidget* twice = row(lessons, "dl/b.bin");
    QSignalSpy finished(twice->download(), &HttpDownload::sg_finished);
    QTimer::singleShot(300, twice, [twice] { EXPECT_TRUE(twice->download()->start()); });
    twice->on_toolButton_download_clicked();
    ASSERT_EQ(twice->state(), PlayItemWidget::Downloading) << boxTexts().join('|').toStdString();
    ASSERT_TRUE(finished.wait(30000)) << boxTexts().join('|').toStdString();
    ASSERT_TRUE(allEnded());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(twice->state(), PlayItemWidget::Downloaded);
    const int first = DownCtrl::instance()->acquire();
    const int second = DownCtrl::instance()->acquire();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    DownCtrl::instance()->release(first);
    DownCtrl::instance()->release(second);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join('|').toStdString();
}
