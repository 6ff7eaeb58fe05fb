#include "Common.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "ProgramRecorder.h"
#include "Startup.h"
#include "TestEnvironment.h"
#include "Tools.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString updateCfg()
{
    return QString::fromStdString(zr::Common::dataDir("ZrPlayer")) + "/update.cfg";
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

} // namespace

TEST(Startup, PendingUpdateStartsTheLaunchTargetAndEnds)
{
    const ProgramRecorder recorder(TestEnvironment::root() + "/handoff");
    zr::Tools::setLaunchTarget(recorder.path().toLocal8Bit().constData());
    writeFile(updateCfg(), "");

    EXPECT_EXIT(startup::handOffUpdate(2), testing::ExitedWithCode(0), "");
    EXPECT_EQ(recorder.arguments(), QStringList({updateCfg(), "0"}));
    QFile::remove(updateCfg());
}

TEST(Startup, NoHandOffWithoutExactlyOneOrTwoArgumentsOrWithoutUpdate)
{
    const ProgramRecorder recorder(TestEnvironment::root() + "/no-handoff");
    zr::Tools::setLaunchTarget(recorder.path().toLocal8Bit().constData());
    writeFile(updateCfg(), "");
    for (int argc : {1, 4, 5})
        startup::handOffUpdate(argc);
    QFile::remove(updateCfg());
    startup::handOffUpdate(2);
    EXPECT_TRUE(recorder.arguments(300).isEmpty());
}

TEST(Startup, ConfigurationErrorShowsTheErrorBoxAndExitsZero)
{
    const QString beside = QCoreApplication::applicationDirPath() + "/orvel.xml";
    writeFile(beside, "<orvel><appname>  </appname></orvel>");
    zr::MessageBox::setHook([](const zr::MessageBox::Call& call) {
        std::fprintf(stderr, "box [%s] [%s] parent %d\n", call.title.toUtf8().constData(),
                     call.text.toUtf8().constData(), call.parent != nullptr);
        return 0;
    });
    EXPECT_EXIT(startup::composeFramework(), testing::ExitedWithCode(0),
                "box \\[错误\\] \\[app name version is empty \\.\\] parent 0");
    zr::MessageBox::setHook({});
    QFile::remove(beside);
}

TEST(Startup, ComposesTheModuleManagerOnce)
{
    ASSERT_EQ(g_mgr, nullptr);
    startup::composeFramework();
    ASSERT_NE(g_mgr, nullptr);
    share::Mgr* first = g_mgr;
    startup::composeFramework();
    EXPECT_EQ(g_mgr, first);
}
