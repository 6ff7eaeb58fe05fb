#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace zr {

// Start-up helpers: the update hand-off program and the files it needs.
class Tools final : public QObject
{
    Q_OBJECT

public:
    Tools() = delete;

    static QString updateCfgPath(const QString& name);
    static bool fileExists(const QString& path);
    static bool fileExists(const char* localPath);
    static bool pathExists(const QString& path);

    static void setLaunchTarget(const char* localPath);
    static QString launchTarget();
    // Starts the launch target with an argument list; no shell sees the arguments.
    static bool runLaunchTarget(const QStringList& arguments);
    // Opens a file, a folder or an http(s) address with the desktop's handler.
    static bool shellOpen(const QString& pathOrUrl);
};

} // namespace zr
