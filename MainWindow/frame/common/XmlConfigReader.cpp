#include "XmlConfigReader.h"

#include "EditionConfig.h"

#include <QFile>

#include <cstdio>

namespace {

const QStringList kRequiredElements = {
    "appname",       "app_chinese_name", "version",       "time",           "cfgfile",
    "logfile",       "log_level",        "logon",         "debug_level",    "hostaddr",
    "update",        "app_theme",        "company_name",  "company_host",   "app_custom_id",
    "company_telephone", "company_wechat", "company_qq",  "company_about",  "others",
};

struct TextField
{
    const char* element;
    QString EditionConfig::*field;
    const char* emptyError;
};

const TextField kTextFields[] = {
    {"appname", &EditionConfig::appname, "app name version is empty ."},
    {"app_chinese_name", &EditionConfig::app_chinese_name, "app_chinese_name  is empty ."},
    {"app_theme", &EditionConfig::app_theme, "app_theme  is empty ."},
    {"version", &EditionConfig::version, "xml config version is empty ."},
    {"time", &EditionConfig::time, "xml config time is empty ."},
    {"cfgfile", &EditionConfig::cfgfile, "xml config cfgfile is empty ."},
    {"logfile", &EditionConfig::logfile, "xml config logfile is empty ."},
    {"hostaddr", &EditionConfig::hostaddr, "xml config hostaddr is empty ."},
    {"company_name", &EditionConfig::company_name, nullptr},
    {"company_host", &EditionConfig::company_host, nullptr},
    {"company_telephone", &EditionConfig::company_telephone, nullptr},
    {"company_wechat", &EditionConfig::company_wechat, nullptr},
    {"company_qq", &EditionConfig::company_qq, nullptr},
    {"company_about", &EditionConfig::company_about, nullptr},
};

// A text that is not a decimal number reads as 0.
int decimal(const QString& text)
{
    return text.toInt(nullptr, 10);
}

const char* missingElementError(const QString& element)
{
    static QByteArray text;
    text = "xml config need \"" + element.toUtf8() + "\"";
    return text.constData();
}

} // namespace

XmlConfigReader::XmlConfigReader(EditionConfig* config)
    : m_config(config)
{
}

XmlConfigReader::XmlConfigReader(EditionConfig* config, QIODevice* device)
    : m_config(config)
{
    readDevice(device);
}

XmlConfigReader::XmlConfigReader(EditionConfig* config, const QString& text)
    : m_config(config)
{
    readText(text);
}

XmlConfigReader::XmlConfigReader(EditionConfig* config, const char* localPath)
    : m_config(config)
{
    readFile(localPath);
}

bool XmlConfigReader::readDevice(QIODevice* device)
{
    clear();
    setDevice(device);
    return parse();
}

bool XmlConfigReader::readText(const QString& text)
{
    clear();
    addData(text);
    return parse();
}

bool XmlConfigReader::readFile(const char* localPath)
{
    QFile file(QString::fromLocal8Bit(localPath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "load xml file  error. %s ... \n", localPath);
        return false;
    }
    return readDevice(&file);
}

bool XmlConfigReader::parse()
{
    while (!atEnd()) {
        readNext();
        if (isStartElement() && name() == u"orvel")
            readEdition();
    }
    if (hasError()) {
        std::fprintf(stderr, "xml format error ... \n");
        return false;
    }
    return true;
}

void XmlConfigReader::readEdition()
{
    QStringList unread = kRequiredElements;
    while (!atEnd() && !atEndOf(u"orvel")) {
        readNext();
        if (!isStartElement())
            continue;
        const QString element = name().toString();
        if (!kRequiredElements.contains(element))
            continue;
        unread.removeAll(element);
        if (element == u"others")
            readOthers();
        else
            storeElement(element, readElementText().trimmed());
    }
    if (!unread.isEmpty())
        throw missingElementError(unread.first());
}

void XmlConfigReader::readOthers()
{
    while (!atEnd() && !atEndOf(u"others")) {
        readNext();
        if (isStartElement() && name() == u"data")
            readData();
    }
}

void XmlConfigReader::readData()
{
    QString key;
    QString value;
    while (!atEnd() && !atEndOf(u"data")) {
        readNext();
        if (!isStartElement())
            continue;
        if (name() == u"key") {
            key = readElementText().trimmed();
            if (key.isEmpty())
                throw "xml config data key is empty ..";
        } else if (name() == u"value") {
            value = readElementText().trimmed();
            if (value.isEmpty())
                throw "xml config data value is empty ..";
        }
    }
    m_config->others.insert(key, value);
}

void XmlConfigReader::storeElement(const QString& element, const QString& text)
{
    for (const TextField& field : kTextFields) {
        if (element != QLatin1String(field.element))
            continue;
        m_config->*field.field = text;
        if (field.emptyError && text.isEmpty())
            throw field.emptyError;
        return;
    }
    if (element == u"logon")
        m_config->logon = decimal(text) != 0;
    else if (element == u"update")
        m_config->update = decimal(text) != 0;
    else if (element == u"debug_level")
        m_config->debug_level = decimal(text);
    else if (element == u"log_level")
        m_config->log_level = decimal(text);
    else if (element == u"app_custom_id") {
        m_config->app_custom_id = decimal(text);
        if (text.isEmpty())
            throw "app_custom_id  is empty .";
    }
}

bool XmlConfigReader::atEndOf(QStringView element) const
{
    return isEndElement() && name() == element;
}
