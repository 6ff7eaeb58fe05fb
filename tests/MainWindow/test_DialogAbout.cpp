/*
 * Opens the real about box and checks its first page, version fields, links and close button.
 * Widgets are reached by their object names, so these names are part of what the tests rely on.
 * UrlRecorder receives the http and https addresses in place of the desktop's own handler, so no
 * browser starts.
 */
#include "DialogAbout.h"
#include "Mgr.h"
#include "UrlRecorder.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

class DialogAboutTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs before the dialog member is constructed, and keeps a manager that an earlier suite
        // in the same program has made.
        if (!g_mgr)
            g_mgr = new share::Mgr("ZrPlayer");
    }

    // The name has to exist in the form: findChild() gives null for an unknown one, and the result
    // is used at once.
    QString text(const char* label) const { return dialog.findChild<QLabel*>(label)->text(); }

    // Label name to the address of its anchor, for every label that holds one.
    std::map<QString, QString> links() const
    {
        // Captures what stands between the quotes of href; one match is taken from a label, the
        // first.
        static const QRegularExpression anchor("<a href=\"([^\"]+)\"");
        std::map<QString, QString> found;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            const QRegularExpressionMatch match = anchor.match(label->text());
            if (match.hasMatch())
                found[label->objectName()] = match.captured(1);
        }
        return found;
    }

    DialogAbout dialog;
};

TEST_F(DialogAboutTest, OpensOnTheEditionPageWithItsTitleAndLogo)
{
    EXPECT_EQ(dialog.findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(), "page_3");
    EXPECT_EQ(dialog.windowTitle(), "欢迎使用MQ课堂播放器");
    EXPECT_TRUE(text("label_logo").contains("<img src=\":/different/MqPlayer/logo.png\"/>"));
    const QPixmap logo(":/different/MqPlayer/logo.png");
    EXPECT_FALSE(logo.isNull());
}

TEST_F(DialogAboutTest, VersionAndDateFillTheEditionPage)
{
    dialog.set_version("MQ课堂播放器", "2.1", "2019-01-01");
    // The name passed as first argument does not show here; the label has its own, followed by the
    // version.
    EXPECT_EQ(text("lb_version_mqedu"), "MqPlayer 2.1");
    EXPECT_EQ(text("lb_updatetime_mqedu"), "2019-01-01");
}

TEST_F(DialogAboutTest, EveryLinkOpensWithTheDesktopHandlerAndTheBoxStaysOpen)
{
    UrlRecorder desktop({"http", "https"});
    dialog.show();
    const std::map<QString, QString> found = links();
    ASSERT_EQ(found.size(), 17u);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(found.count(QString("lb_mqedu_%1").arg(i)), 1u) << i;

    // Filled in the order of the map, by label name, which is also the order of the activations,
    // so the two lists can be compared directly.
    QList<QUrl> expected;
    for (const auto& [name, link] : found) {
        emit dialog.findChild<QLabel*>(name)->linkActivated(link);
        expected.append(QUrl(link));
    }
    EXPECT_EQ(desktop.urls, expected);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DialogAboutTest, CloseButtonAcceptsTheBox)
{
    dialog.show();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(dialog.findChild<QPushButton*>("pb_close"), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
