/*
 * Checks how zr::Config opens an ini file in the data folder of an edition, keeps values and
 * writes them out. A test calls init() first, then sets or reads values, and looks at the file or
 * at a second Config to see what was stored. The tests that store values use edition folders of
 * their own, so one test's settings don't show up in another.
 */
#include "Config.h"
#include "FifoAtPath.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QString readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(Config, WithoutSettingsFileNothingIsKept)
{
    zr::Config config;
    // An empty file name leaves the object without a store: reads give an invalid value, writes
    // return false and path() is empty.
    config.init("", "NoFileEdition");
    EXPECT_FALSE(config.value("cfg_local_dir").isValid());
    EXPECT_FALSE(config.setValue("cfg_local_dir", "x"));
    EXPECT_FALSE(config.contains("cfg_local_dir"));
    EXPECT_TRUE(config.path().isEmpty());
}

TEST(Config, FileLivesInTheEditionDataFolder)
{
    zr::Config config;
    config.init("edition.ini", "FolderEdition");
    const QString folder = TestEnvironment::dataHome() + "/FolderEdition";
    EXPECT_EQ(config.path(), folder + "/edition.ini");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The mask keeps the bits of owner, user, group and others, so the comparison also fails if
    // group or others have any access.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                  | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

TEST(Config, ValuesAreVisibleAtOnceAndWrittenToTheIniFile)
{
    zr::Config config;
    config.init("values.ini", "ValuesEdition");
    ASSERT_TRUE(config.setValue("cfg_first_init", true));
    ASSERT_TRUE(config.setValue("PLAY_TIME/lesson", "1500|60000"));
    EXPECT_TRUE(config.value("cfg_first_init").toBool());
    EXPECT_TRUE(config.contains("PLAY_TIME/lesson"));
    config.sync();

    const QString ini = readFile(config.path());
    EXPECT_TRUE(ini.contains("cfg_first_init=true")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("[PLAY_TIME]\nlesson=1500|60000")) << ini.toStdString();
}

TEST(Config, SettingsSynchronisedBeforeExitSurviveARestart)
{
    // The block runs in a child process. std::exit() doesn't destroy the heap object, so no Config
    // destructor helps to save the value that the parent reads afterwards.
    EXPECT_EXIT(
        {
            auto* config = new zr::Config;
            config->init("restart.ini", "RestartEdition");
            config->setValue("cfg_local_dir", "/lessons");
            config->sync();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");

    zr::Config restarted;
    restarted.init("restart.ini", "RestartEdition");
    EXPECT_EQ(restarted.value("cfg_local_dir").toString(), "/lessons");
}

// Opened as settings, a FIFO would hold the window at start until someone wrote to it.
TEST(Config, AFifoAtTheSettingsPathIsRefusedAtOnce)
{
    // dataDir() is called first so that the edition folder is there to hold the FIFO before init()
    // opens the path.
    FifoAtPath fifo(zr::Config::dataDir("FifoEdition") + "/fifo.ini");
    ASSERT_TRUE(fifo.made());
    zr::Config config;
    EXPECT_LT(fifo.time([&] { config.init("fifo.ini", "FifoEdition"); }), 1000);
    EXPECT_FALSE(config.setValue("cfg_local_dir", "x"));
    EXPECT_TRUE(config.path().isEmpty());
}

TEST(Config, DataDirRemembersTheLastFolder)
{
    const QString folder = zr::Config::dataDir("ZrPlayer");
    EXPECT_EQ(folder, TestEnvironment::dataHome() + "/ZrPlayer");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // An empty name gives back the folder of the previous call, so dataDir() keeps state between
    // calls.
    EXPECT_EQ(zr::Config::dataDir(""), folder);
}
