/*
 * Points the XDG folders at a temporary root before QApplication exists, runs the tests and then
 * removes the root. The path travels in ZR_TEST_ROOT, so a process started by a test reuses the
 * folder instead of making its own.
 */
#include "TestEnvironment.h"
#include "TestOutcome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool g_ownsRoot = false;

// Child processes of a test (death tests, helpers) inherit the parent's folders; only the
// process that made the folder removes it, so a child's exit() leaves it in place.
QString makeRoot()
{
    if (const char* inherited = std::getenv("ZR_TEST_ROOT"))
        return QString::fromLocal8Bit(inherited);
    QTemporaryDir folder(QDir::tempPath() + "/zrtest-XXXXXX");
    // The QTemporaryDir object ends with this function and would otherwise delete the folder on
    // return.
    folder.setAutoRemove(false);
    setenv("ZR_TEST_ROOT", folder.path().toLocal8Bit().constData(), 1);
    g_ownsRoot = true;
    return folder.path();
}

void setFolder(const char* variable, const QString& path)
{
    QDir().mkpath(path);
    setenv(variable, QDir::toNativeSeparators(path).toLocal8Bit().constData(), 1);
}

} // namespace

namespace TestEnvironment {

QString root()
{
    // Initialised once, so the first call settles the folder, the variable and g_ownsRoot for the
    // whole run.
    static const QString folder = makeRoot();
    return folder;
}
QString dataHome() { return root() + "/data"; }
QString configHome() { return root() + "/config"; }

} // namespace TestEnvironment

int main(int argc, char** argv)
{
    setFolder("XDG_DATA_HOME", TestEnvironment::dataHome());
    setFolder("XDG_CONFIG_HOME", TestEnvironment::configHome());
    setFolder("XDG_CACHE_HOME", TestEnvironment::root() + "/cache");
    setFolder("XDG_RUNTIME_DIR", TestEnvironment::root() + "/runtime");
    // The XDG runtime folder must be accessible to its owner alone.
    QFile::setPermissions(TestEnvironment::root() + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The final 0 keeps a platform that the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    if (g_ownsRoot)
        QDir(TestEnvironment::root()).removeRecursively();
    return TestOutcome::exitCode(result);
}
