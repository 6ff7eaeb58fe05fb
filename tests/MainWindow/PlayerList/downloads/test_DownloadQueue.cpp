// Three lessons started with two download slots, against a platform whose media answer two
// seconds late: the third waits and starts once one of the first two finishes, fails or is
// paused.
#include "DownCtrl.h"
#include "DownloadPlatformTest.h"
#include "GData.h"
#include "HVTree.h"
#include "PlayItemWidget.h"

#include <QTest>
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
        EXPECT_EQ(first->state(), PlayItemWidget::Downloading) << c.what;
        EXPECT_EQ(second->state(), PlayItemWidget::Downloading) << c.what;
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
