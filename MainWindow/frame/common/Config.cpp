#include "Config.h"

#include "Common.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace zr {

Config::Config(QObject* parent)
    : QObject(parent)
{
}

Config::~Config() = default;

void Config::init(const QString& fileName, const QString& folderName)
{
    if (fileName.isEmpty())
        return;
    open((dataDir(folderName) + "/" + fileName).toUtf8().constData());
}

// Only a regular file, or none yet: the settings would wait in open() for a FIFO's writer, and
// read a device without end, on the GUI thread at start.
void Config::open(const char* utf8Path)
{
    if (!utf8Path)
        return;
    const QString path = QString::fromUtf8(utf8Path);
    const QFileInfo file(path);
    if (file.exists() && !file.isFile()) {
        qWarning() << "settings refused, not a regular file:" << path;
        return;
    }
    m_path = path;
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    qDebug() << "save cfg: " << m_path;
}

QString Config::dataDir(const QString& name)
{
    static QString remembered;
    if (name.isEmpty())
        return remembered;
    qDebug() << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    remembered = Common::userDataFolder(name);
    return remembered;
}

QVariant Config::value(const char* key) const
{
    return m_settings ? m_settings->value(QString::fromLocal8Bit(key)) : QVariant();
}

bool Config::setValue(const char* key, const QVariant& value)
{
    if (!m_settings)
        return false;
    m_settings->setValue(QString::fromLocal8Bit(key), value);
    return true;
}

bool Config::contains(const char* key) const
{
    return m_settings && m_settings->contains(QString::fromLocal8Bit(key));
}

QString Config::path() const
{
    return m_path;
}

void Config::sync()
{
    if (m_settings)
        m_settings->sync();
}

} // namespace zr
