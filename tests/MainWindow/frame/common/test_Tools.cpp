/*
 * Checks the helpers of zr::Tools for paths and for starting another program. The launch target is
 * shared by all callers, so each launch test sets or clears it before use.
 */
#include "Common.h"
#include "ProgramRecorder.h"
#include "TestEnvironment.h"
#include "Tools.h"

#include <QFile>

#include <gtest/gtest.h>


TEST(Tools, UpdateCfgLiesInTheProductDataFolder)
{
    EXPECT_EQ(zr::Tools::updateCfgPath("ZrPlayer"),
              QString::fromStdString(zr::Common::dataDir("ZrPlayer")) + "/update.cfg");
}

TEST(Tools, FileTestsAnswerForMissingAndEmptyPaths)
{
    // A folder counts as existing for fileExists() too.
    EXPECT_TRUE(zr::Tools::fileExists(TestEnvironment::root()));
    EXPECT_FALSE(zr::Tools::fileExists(TestEnvironment::root() + "/missing"));
    EXPECT_FALSE(zr::Tools::fileExists(QString()));
    // The cast selects the overload for C strings, which has to accept null.
    EXPECT_FALSE(zr::Tools::fileExists(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(zr::Tools::pathExists(TestEnvironment::root()));
    EXPECT_FALSE(zr::Tools::pathExists(""));
}

TEST(Tools, LaunchTargetGetsItsArgumentsWithoutAShell)
{
    const QString folder = TestEnvironment::root() + "/launch";
    const ProgramRecorder recorder(folder);
    zr::Tools::setLaunchTarget(recorder.path().toLocal8Bit().constData());
    EXPECT_EQ(zr::Tools::launchTarget(), recorder.path());

    // A space, quotes, a command substitution and a semicolon must arrive unchanged. If a shell
    // read them, the touch command would create the "injected" file that is checked for below.
    const QStringList arguments = {folder + "/my data/update.cfg", "0",
                                   "\"$(touch " + folder + "/injected)\"; ls"};
    ASSERT_TRUE(zr::Tools::runLaunchTarget(arguments));
    EXPECT_EQ(recorder.arguments(), arguments);
    EXPECT_FALSE(QFile::exists(folder + "/injected"));
}

TEST(Tools, WithoutLaunchTargetNothingStarts)
{
    zr::Tools::setLaunchTarget(nullptr);
    EXPECT_TRUE(zr::Tools::launchTarget().isNull());
    EXPECT_FALSE(zr::Tools::runLaunchTarget({"x"}));
}
