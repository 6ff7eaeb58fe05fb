#include "AppData.h"

#include "EditionConfig.h"
#include "XmlConfigReader.h"

namespace zr {

AppData::AppData(const QString& name)
    : m_name(name)
{
}

AppData::~AppData() = default;

void AppData::load(const QString& path)
{
    m_config = std::make_unique<EditionConfig>();
    XmlConfigReader reader(m_config.get(), path.toLocal8Bit().constData());
}

QString AppData::text(QString EditionConfig::*field) const
{
    return m_config ? m_config.get()->*field : QString();
}

QString AppData::appname() const { return text(&EditionConfig::appname); }
QString AppData::app_chinese_name() const { return text(&EditionConfig::app_chinese_name); }
QString AppData::app_theme() const { return text(&EditionConfig::app_theme); }
QString AppData::version() const { return text(&EditionConfig::version); }
QString AppData::time() const { return text(&EditionConfig::time); }
QString AppData::cfgfile() const { return text(&EditionConfig::cfgfile); }
QString AppData::logfile() const { return text(&EditionConfig::logfile); }
QString AppData::company_name() const { return text(&EditionConfig::company_name); }
QString AppData::company_host() const { return text(&EditionConfig::company_host); }
QString AppData::company_telephone() const { return text(&EditionConfig::company_telephone); }
QString AppData::company_wechat() const { return text(&EditionConfig::company_wechat); }
QString AppData::company_qq() const { return text(&EditionConfig::company_qq); }
QString AppData::company_about() const { return text(&EditionConfig::company_about); }
QString AppData::hostaddr() const { return text(&EditionConfig::hostaddr); }

int AppData::debug_level() const { return m_config ? m_config->debug_level : 0; }
int AppData::log_level() const { return m_config ? m_config->log_level : 0; }
int AppData::app_custom_id() const { return m_config ? m_config->app_custom_id : 0; }
bool AppData::update() const { return m_config && m_config->update; }

QString AppData::others(const QString& key) const
{
    return m_config ? m_config->others.value(key) : QString("");
}

QString AppData::cerAddr() const
{
    return others("cer_addr");
}

void AppData::setIntValue(int value)
{
    m_intValue = value;
}

} // namespace zr
