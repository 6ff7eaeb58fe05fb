#include "Config.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "SettingForm.h"
#include "TestEnvironment.h"
#include "UrlRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

const QString kInvalidText = "存储路径无效, 请重新选择 '文件夹' 路径!";
const QString kRightsText = "当前路径没有读写权限,请以管理员权限运行软件 \n %1";

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

// Each test has its own home folder and its own new settings file.
class SettingFormTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!g_mgr)
            g_mgr = new share::Mgr("ZrPlayer");
    }

    void SetUp() override
    {
        QDir().mkpath(home());
        setHome(home());
        g_mgr->config->open(settingsPath().toUtf8().constData());
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            boxes.append(call);
            return 0;
        });
    }

    void TearDown() override
    {
        zr::MessageBox::setHook({});
        SettingForm::setFolderChooser({});
    }

    static void setHome(const QString& path) { setenv("HOME", path.toLocal8Bit().constData(), 1); }

    QString folder() const { return m_folder.path(); }
    QString home() const { return folder() + "/home"; }
    QString defaultFolder() const { return home() + "/MqPlayer_download"; }
    QString settingsPath() const { return folder() + "/settings.ini"; }
    static QVariant stored() { return g_mgr->config->value("cfg_local_dir"); }

    static std::unique_ptr<SettingForm> readyForm()
    {
        auto form = std::make_unique<SettingForm>();
        form->delay_init();
        return form;
    }

    static QLineEdit* field(SettingForm& form) { return form.findChild<QLineEdit*>("lineEdit_dir"); }
    static void click(SettingForm& form, const char* button)
    {
        QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
    }

    QList<zr::MessageBox::Call> boxes;

private:
    QTemporaryDir m_folder{TestEnvironment::root() + "/setting-XXXXXX"};
};

TEST_F(SettingFormTest, FieldShowsTheDefaultFolderOneSecondAfterStartAndMakesIt)
{
    SettingForm form;
    EXPECT_TRUE(form.download_dir().isEmpty());
    EXPECT_TRUE(field(form)->text().isEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.download_dir().isEmpty(); }, 5000));
    EXPECT_EQ(form.download_dir(), defaultFolder());
    EXPECT_EQ(field(form)->text(), defaultFolder());
    EXPECT_TRUE(QFileInfo(defaultFolder()).isDir());
    EXPECT_TRUE(stored().isNull());
}

TEST_F(SettingFormTest, StoredFolderIsShownAndTheDefaultFolderIsMadeAllTheSame)
{
    const QString lessons = folder() + "/stored lessons";
    g_mgr->config->setValue("cfg_local_dir", lessons);

    const auto form = readyForm();
    EXPECT_EQ(form->download_dir(), lessons);
    EXPECT_EQ(field(*form)->text(), lessons);
    EXPECT_TRUE(QFileInfo(defaultFolder()).isDir());
}

TEST_F(SettingFormTest, DefaultFallsBackToTheHomeFolderWhenItsFolderCannotBeMade)
{
    const QString missingHome = folder() + "/no-such-home";
    setHome(missingHome);
    EXPECT_EQ(SettingForm().default_download_dir(), missingHome);
}

TEST_F(SettingFormTest, WriteTestLeavesTheFolderAsItWas)
{
    const QString lessons = folder() + "/lessons";
    QDir().mkpath(lessons);
    writeFile(lessons + "/1.txt", "keep");

    EXPECT_TRUE(SettingForm().check_dir(lessons));
    EXPECT_EQ(QDir(lessons).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"1.txt"});
    QFile kept(lessons + "/1.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SettingFormTest, OpenButtonShowsTheDownloadFolderWithTheDesktopHandler)
{
    UrlRecorder desktop({"file"});
    const auto form = readyForm();
    click(*form, "pushButton_opendir");
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(defaultFolder())});
}

TEST_F(SettingFormTest, FirstInitIsFalseExactlyOncePerSettingsFile)
{
    SettingForm form;
    EXPECT_FALSE(form.first_init());
    EXPECT_TRUE(form.first_init());
    EXPECT_TRUE(SettingForm().first_init());

    g_mgr->config->sync();
    EXPECT_TRUE(QSettings(settingsPath(), QSettings::IniFormat).value("cfg_first_init").toBool());
}

enum class Entry { Dialog, Typed };

// Paths: %1 stands for the test's folder. An empty accepted folder keeps the default one.
struct FolderCase
{
    const char* name;
    Entry entry;
    QString input;
    QString accepted;
    QString boxText;
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingFormFolderChoice : public SettingFormTest, public testing::WithParamInterface<FolderCase>
{
protected:
    QString resolve(const QString& path) const { return QString(path).replace("%1", folder()); }
};

// "/proc" is a folder where nobody, root included, may create a file.
const FolderCase kFolderCases[] = {
    {"DialogFolderWithBackslashes", Entry::Dialog, "%1\\lessons\\new", "%1/lessons/new", ""},
    {"DialogCancelled", Entry::Dialog, "", "", ""},
    {"DialogFileIsNoFolder", Entry::Dialog, "%1/file.txt", "", kInvalidText},
    {"DialogFolderWithoutWriteAccess", Entry::Dialog, "/proc", "", kRightsText.arg("/proc")},
    {"TypedFolderWithBlanks", Entry::Typed, "  %1/lessons/new ", "%1/lessons/new", ""},
    {"TypedMissingFolder", Entry::Typed, "%1/missing", "", kInvalidText},
    {"TypedFolderWithoutWriteAccess", Entry::Typed, "/proc", "", kRightsText.arg("/proc")},
};

TEST_P(SettingFormFolderChoice, OnlyAFolderThatPassesTheWriteTestIsStoredAndRefreshes)
{
    const FolderCase& c = GetParam();
    QDir().mkpath(folder() + "/lessons/new");
    writeFile(folder() + "/file.txt", "");
    const auto form = readyForm();
    form->show();
    QSignalSpy refreshed(form.get(), &SettingForm::sg_refresh);

    QStringList asked;
    SettingForm::setFolderChooser([&](QWidget* parent, const QString& title, const QString& current) {
        EXPECT_EQ(parent, form.get());
        asked << title << current;
        return resolve(c.input);
    });
    if (c.entry == Entry::Dialog) {
        click(*form, "pushButton_changedir");
        EXPECT_EQ(asked, QStringList({"选择存储路径", defaultFolder()}));
    } else {
        field(*form)->clear();
        QTest::keyClicks(field(*form), resolve(c.input));
        QTest::keyClick(field(*form), Qt::Key_Return);
    }

    const QString expected = c.accepted.isEmpty() ? defaultFolder() : resolve(c.accepted);
    EXPECT_EQ(form->download_dir(), expected);
    EXPECT_EQ(field(*form)->text(), expected);
    EXPECT_EQ(stored().toString(), c.accepted.isEmpty() ? QString() : expected);
    EXPECT_EQ(refreshed.count(), c.accepted.isEmpty() ? 0 : 1);
    if (c.boxText.isEmpty()) {
        EXPECT_TRUE(boxes.isEmpty());
    } else {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].parent, form.get());
        EXPECT_EQ(boxes[0].title, "提示");
        EXPECT_EQ(boxes[0].text, c.boxText);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingFormFolderChoice, testing::ValuesIn(kFolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

} // namespace
