#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace zr {

// The user's settings, one INI file in the per-user data folder of the edition.
class Config final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Config)

public:
    explicit Config(QObject* parent = nullptr);
    ~Config() override;

    void init(const QString& fileName, const QString& folderName);
    void open(const char* utf8Path);

    // The per-user data folder of a name; an empty name gives the last one computed.
    static QString dataDir(const QString& name);

    QVariant value(const char* key) const;
    bool setValue(const char* key, const QVariant& value);
    bool contains(const char* key) const;
    QString path() const;

    // Writes pending values to the file; called before every exit(0), which skips destructors.
    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
    QString m_path;
};

} // namespace zr
