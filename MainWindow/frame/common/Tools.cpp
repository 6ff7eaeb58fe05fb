#include "Tools.h"

#include "Common.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <unistd.h>

namespace zr {

namespace {

QString& launchTargetStore()
{
    static QString target;
    return target;
}

} // namespace

QString Tools::updateCfgPath(const QString& name)
{
    return QString::fromStdString(Common::dataDir(name)) + "/update.cfg";
}

bool Tools::fileExists(const QString& path)
{
    return fileExists(path.toLocal8Bit().constData());
}

bool Tools::fileExists(const char* localPath)
{
    return localPath && access(localPath, F_OK) == 0;
}

bool Tools::pathExists(const QString& path)
{
    return QFile::exists(path);
}

void Tools::setLaunchTarget(const char* localPath)
{
    launchTargetStore() = localPath ? QString::fromLocal8Bit(localPath) : QString();
}

QString Tools::launchTarget()
{
    return launchTargetStore();
}

bool Tools::runLaunchTarget(const QStringList& arguments)
{
    return !launchTarget().isEmpty() && QProcess::startDetached(launchTarget(), arguments);
}

bool Tools::shellOpen(const QString& pathOrUrl)
{
    if (Common::isOnlineUrl(pathOrUrl))
        return QDesktopServices::openUrl(QUrl(pathOrUrl));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(pathOrUrl));
}

} // namespace zr
