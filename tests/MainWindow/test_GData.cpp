/*
 * Checks which style sheet GData chooses and gives to the application: the built-in one, one
 * beside the program's folder, or none if the chosen one cannot be opened. A test prepares the
 * path first and then constructs GData, whose constructor applies the sheet.
 */
#include "GData.h"
#include "MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The development tree's themes folder, beside the program's folder.
QString besideTheme()
{
    return QCoreApplication::applicationDirPath() + "/../MainWindow/themes/zrplayer100.css";
}

class Theme : public testing::Test
{
protected:
    void SetUp() override
    {
        // A sheet left by an interrupted run would win over the built-in one.
        removeBeside();
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            m_boxes.append(call);
            return 0;
        });
    }

    void TearDown() override
    {
        zr::MessageBox::setHook({});
        removeBeside();
    }

    static void removeBeside()
    {
        // Depending on the test the path holds a file or a folder; the call that does not fit
        // changes nothing.
        QFile::remove(besideTheme());
        QDir(besideTheme()).removeRecursively();
    }

    QList<zr::MessageBox::Call> m_boxes;
};

} // namespace

TEST_F(Theme, BuiltInSheetStylesTheApplication)
{
    EXPECT_EQ(GData::theme_path(), ":/themes/zrplayer100.css");
    const GData data;
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_TRUE(qApp->styleSheet().contains("#widget_head"));
}

TEST_F(Theme, SheetBesideTheProgramFolderWins)
{
    QDir().mkpath(QFileInfo(besideTheme()).path());
    QFile sheet(besideTheme());
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("QWidget#probe { color: #123456; }");
    // Closing writes out the buffered text before GData reads the file.
    sheet.close();

    EXPECT_EQ(GData::theme_path(), besideTheme());
    const GData data;
    EXPECT_EQ(qApp->styleSheet(), "QWidget#probe { color: #123456; }");
}

TEST_F(Theme, UnreadableSheetShowsItsBoxAndLeavesTheWindowsUnstyled)
{
    // A folder at the sheet's path exists and is therefore chosen, but cannot be opened as a file.
    QDir().mkpath(besideTheme());
    const GData data;
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].title, "提示");
    EXPECT_EQ(m_boxes[0].text, "open qss failed: " + besideTheme());
    EXPECT_EQ(m_boxes[0].buttons, QStringList{"确定"});
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}
