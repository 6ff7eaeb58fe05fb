#pragma once

#include <QXmlStreamReader>

struct EditionConfig;
class QIODevice;

// Reads the edition document into an EditionConfig. Configuration errors are thrown as
// `const char*` UTF-8 text that stays valid for the rest of the process.
class XmlConfigReader : public QXmlStreamReader
{
public:
    explicit XmlConfigReader(EditionConfig* config);
    XmlConfigReader(EditionConfig* config, QIODevice* device);
    XmlConfigReader(EditionConfig* config, const QString& text);
    XmlConfigReader(EditionConfig* config, const char* localPath);

    bool readDevice(QIODevice* device);
    bool readText(const QString& text);
    bool readFile(const char* localPath);
    bool parse();

    void readEdition();
    void readOthers();
    void readData();

private:
    void storeElement(const QString& element, const QString& text);
    bool atEndOf(QStringView element) const;

    EditionConfig* m_config;
};
