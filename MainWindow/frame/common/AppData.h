#pragma once

#include <QObject>
#include <QString>

#include <memory>

struct EditionConfig;

namespace zr {

// The edition document's values, read once at start. Before a load, texts are empty and
// numbers 0.
class AppData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppData)

public:
    explicit AppData(const QString& name);
    ~AppData() override;

    // Throws the configuration error text (`const char*`) of a bad document.
    void load(const QString& path);

    QString productName() const { return m_name; }

    QString appname() const;
    QString app_chinese_name() const;
    QString app_theme() const;
    QString version() const;
    QString time() const;
    QString cfgfile() const;
    QString logfile() const;
    QString company_name() const;
    QString company_host() const;
    QString company_telephone() const;
    QString company_wechat() const;
    QString company_qq() const;
    QString company_about() const;
    QString hostaddr() const;
    int debug_level() const;
    int log_level() const;
    int app_custom_id() const;
    bool update() const;

    QString others(const QString& key) const;
    QString cerAddr() const;

    void setIntValue(int value);

private:
    QString text(QString EditionConfig::*field) const;

    QString m_name;
    std::unique_ptr<EditionConfig> m_config;
    int m_intValue = 0;
};

} // namespace zr
