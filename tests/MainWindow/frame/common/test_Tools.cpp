#include "Common.h"
#include "TestEnvironment.h"
#include "Tools.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString writeRecorder(const QString& folder)
{
    const QString script = folder + "/recorder.sh";
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\nd=$(dirname \"$0\")\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/arguments.tmp\"\n"
               "mv \"$d/arguments.tmp\" \"$d/arguments\"\n");
    file.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

} // namespace

TEST(Tools, UpdateCfgLiesInTheProductDataFolder)
{
    EXPECT_EQ(zr::Tools::updateCfgPath("ZrPlayer"),
              QString::fromStdString(zr::Common::dataDir("ZrPlayer")) + "/update.cfg");
}

TEST(Tools, FileTestsAnswerForMissingAndEmptyPaths)
{
    EXPECT_TRUE(zr::Tools::fileExists(TestEnvironment::root()));
    EXPECT_FALSE(zr::Tools::fileExists(TestEnvironment::root() + "/missing"));
    EXPECT_FALSE(zr::Tools::fileExists(QString()));
    EXPECT_FALSE(zr::Tools::fileExists(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(zr::Tools::pathExists(TestEnvironment::root()));
    EXPECT_FALSE(zr::Tools::pathExists(""));
}

TEST(Tools, LaunchTargetGetsItsArgumentsWithoutAShell)
{
    const QString folder = TestEnvironment::root();
    const QString script = writeRecorder(folder);
    zr::Tools::setLaunchTarget(script.toLocal8Bit().constData());
    EXPECT_EQ(zr::Tools::launchTarget(), script);

    const QStringList arguments = {folder + "/my data/update.cfg", "0",
                                   "\"$(touch " + folder + "/injected)\"; ls"};
    ASSERT_TRUE(zr::Tools::runLaunchTarget(arguments));

    QFile recorded(folder + "/arguments");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorded.exists(); }, 5000));
    recorded.open(QIODevice::ReadOnly);
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts), arguments);
    EXPECT_FALSE(QFile::exists(folder + "/injected"));
}

TEST(Tools, WithoutLaunchTargetNothingStarts)
{
    zr::Tools::setLaunchTarget(nullptr);
    EXPECT_TRUE(zr::Tools::launchTarget().isNull());
    EXPECT_FALSE(zr::Tools::runLaunchTarget({"x"}));
}
