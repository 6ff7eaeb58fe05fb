/*
 * Gives the process a temporary home on first use and points the environment variables at it,
 * before a QApplication is made that could read them. Each entry point goes through one static
 * object, so the order of calls does not matter and the folder goes when statics are destroyed.
 */
#include "FuzzEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void pointAt(const char* variable, const QString& path)
{
    QDir().mkpath(path);
    setenv(variable, QDir::toNativeSeparators(path).toLocal8Bit().constData(), 1);
}

struct PrivateFolders
{
    PrivateFolders()
    {
        const QString root = folder.path();
        pointAt("HOME", root + "/home");
        pointAt("XDG_DATA_HOME", root + "/data");
        pointAt("XDG_CONFIG_HOME", root + "/config");
        pointAt("XDG_CACHE_HOME", root + "/cache");
        pointAt("XDG_RUNTIME_DIR", root + "/runtime");
        // The XDG rules want the runtime folder open to its owner alone.
        QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Initialised before the constructor's body runs, which already needs its path.
    QTemporaryDir folder{QDir::tempPath() + "/zrfuzz-XXXXXX"};
};

const PrivateFolders& folders()
{
    static const PrivateFolders made;
    return made;
}

} // namespace

void FuzzEnvironment::makeFolders()
{
    folders();
}

void FuzzEnvironment::startApplication(const char* program)
{
    makeFolders();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (QCoreApplication::instance())
        return;
    // QApplication keeps references to both, so they must outlive this call.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program), nullptr};
    new QApplication(argc, argv);
}

QString FuzzEnvironment::root()
{
    return folders().folder.path();
}

QString FuzzEnvironment::writeInput(const QString& name, const std::uint8_t* data, std::size_t size)
{
    const QString path = root() + "/" + name;
    // A new file each time: ext4 writes out a file that is truncated and written again.
    QFile::remove(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}
