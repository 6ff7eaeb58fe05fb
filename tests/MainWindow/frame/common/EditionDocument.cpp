/*
 * Builds an edition document by walking a fixed list of elements and applying the caller's changes
 * to each; writing to a file goes through the same text.
 */
#include "EditionDocument.h"

#include <QFile>
#include <QList>
#include <QPair>

namespace EditionDocument {

namespace {

// The list sets the element order and the possible elements: a change under another name has no
// effect.
const QList<QPair<QString, QString>> kComplete = {
    {"appname", "TestEdition"},
    {"app_chinese_name", "测试播放器"},
    {"app_theme", "blue"},
    {"version", "2.3.4"},
    {"time", "2026-12-01"},
    {"cfgfile", "test.ini"},
    {"logfile", "test.log"},
    {"logon", "1"},
    {"update", "0"},
    {"debug_level", "2"},
    {"log_level", "3"},
    {"hostaddr", "10.0.0.1"},
    {"company_name", "测试公司"},
    {"company_host", "https://vendor.example"},
    {"company_telephone", "123"},
    {"company_wechat", "wx"},
    {"company_qq", "456"},
    {"company_about", "about"},
    {"app_custom_id", "77"},
    {"others", "<data><key>cer_addr</key><value>https://platform.example/api</value></data>"
               "<data><key>theme</key><value>dark</value></data>"},
};

} // namespace

QString text(const Changes& changes)
{
    QString body;
    for (const auto& [element, value] : kComplete) {
        // With no change for "version" the result is 2.3.4; mapped to "3.0" it is 3.0; mapped to
        // nullopt it is empty and the element is skipped.
        const std::optional<QString> content = changes.value(element, value);
        if (content)
            body += QString("  <%1>%2</%1>\n").arg(element, *content);
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvel>\n" + body + "</orvel>\n";
}

QString write(const QString& path, const Changes& changes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text(changes).toUtf8());
    return path;
}

} // namespace EditionDocument
