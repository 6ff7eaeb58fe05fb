#include "AppData.h"
#include "EditionConfig.h"
#include "EditionDocument.h"
#include "TestEnvironment.h"
#include "XmlConfigReader.h"

#include <QFile>

#include <gtest/gtest.h>

using EditionDocument::Changes;

namespace {

QString configErrorOf(const QString& document)
{
    EditionConfig config;
    try {
        XmlConfigReader reader(&config, document);
    } catch (const char* error) {
        return QString::fromUtf8(error);
    }
    return {};
}

EditionConfig read(const QString& document)
{
    EditionConfig config;
    XmlConfigReader reader(&config, document);
    return config;
}

} // namespace

TEST(AppData, CompleteDocumentLoadsEveryField)
{
    zr::AppData data("ZrPlayer");
    data.load(EditionDocument::write(TestEnvironment::root() + "/complete.xml"));

    EXPECT_EQ(data.appname(), "TestEdition");
    EXPECT_EQ(data.app_chinese_name(), "测试播放器");
    EXPECT_EQ(data.app_theme(), "blue");
    EXPECT_EQ(data.version(), "2.3.4");
    EXPECT_EQ(data.time(), "2026-12-01");
    EXPECT_EQ(data.cfgfile(), "test.ini");
    EXPECT_EQ(data.logfile(), "test.log");
    EXPECT_FALSE(data.update());
    EXPECT_EQ(data.debug_level(), 2);
    EXPECT_EQ(data.log_level(), 3);
    EXPECT_EQ(data.hostaddr(), "10.0.0.1");
    EXPECT_EQ(data.company_name(), "测试公司");
    EXPECT_EQ(data.company_about(), "about");
    EXPECT_EQ(data.app_custom_id(), 77);
    EXPECT_EQ(data.cerAddr(), "https://platform.example/api");
    EXPECT_EQ(data.others("theme"), "dark");
    EXPECT_TRUE(data.others("absent").isNull());
}

TEST(AppData, ConfigurationErrorsCarryTheirExactText)
{
    const struct {
        Changes changes;
        const char* error;
    } cases[] = {
        {{{"appname", "   "}}, "app name version is empty ."},
        {{{"app_chinese_name", ""}}, "app_chinese_name  is empty ."},
        {{{"app_theme", " "}}, "app_theme  is empty ."},
        {{{"version", ""}}, "xml config version is empty ."},
        {{{"time", ""}}, "xml config time is empty ."},
        {{{"cfgfile", ""}}, "xml config cfgfile is empty ."},
        {{{"logfile", ""}}, "xml config logfile is empty ."},
        {{{"hostaddr", ""}}, "xml config hostaddr is empty ."},
        {{{"app_custom_id", " "}}, "app_custom_id  is empty ."},
        {{{"company_about", std::nullopt}}, "xml config need \"company_about\""},
        {{{"others", std::nullopt}, {"version", std::nullopt}}, "xml config need \"version\""},
        {{{"others", "<data><key> </key><value>v</value></data>"}}, "xml config data key is empty .."},
        {{{"others", "<data><key>k</key><value></value></data>"}}, "xml config data value is empty .."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(configErrorOf(EditionDocument::text(c.changes)), QString::fromUtf8(c.error)) << c.error;
}

TEST(AppData, OptionalTextsMayBeEmpty)
{
    EXPECT_TRUE(configErrorOf(EditionDocument::text({{"company_name", ""}, {"company_qq", ""}})).isEmpty());
}

TEST(AppData, ValuesAreReadAsTheDocumentGivesThem)
{
    const EditionConfig config = read(EditionDocument::text({
        {"logon", "yes"},
        {"log_level", "  3  "},
        {"debug_level", "x"},
        {"others", "<data><key>k</key><value>first</value></data>"
                   "<data><key>k</key><value>second</value></data>"
                   "<data><value>keyless</value></data>"},
    }));
    EXPECT_FALSE(config.logon);
    EXPECT_EQ(config.log_level, 3);
    EXPECT_EQ(config.debug_level, 0);
    EXPECT_EQ(config.others.value("k"), "second");
    EXPECT_EQ(config.others.value(""), "keyless");
}

TEST(AppData, DocumentWithoutEditionElementKeepsDefaults)
{
    const EditionConfig config = read("<?xml version=\"1.0\"?><other><appname>x</appname></other>");
    EXPECT_EQ(config.appname, "");
    EXPECT_TRUE(config.update);
}

TEST(AppData, MalformedDocumentReportsAndKeepsWhatWasRead)
{
    QString document = EditionDocument::text();
    document.replace("</orvel>", "<broken></orvel>");
    EditionConfig config;
    testing::internal::CaptureStderr();
    XmlConfigReader reader(&config, document);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "xml format error ... \n");
    EXPECT_EQ(config.appname, "TestEdition");
}

TEST(AppData, ErrorInsideEditionWithElementsUnreadNamesTheFirstMissing)
{
    QString document = EditionDocument::text();
    document.replace("<company_about>", "<company_about><<");
    // app_custom_id and others follow the broken element; app_custom_id comes first in order.
    EXPECT_EQ(configErrorOf(document), "xml config need \"app_custom_id\"");
}

TEST(AppData, EmptyFileKeepsDefaults)
{
    const QString path = TestEnvironment::root() + "/empty.xml";
    QFile(path).open(QIODevice::WriteOnly);
    zr::AppData data("ZrPlayer");
    testing::internal::CaptureStderr();
    data.load(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "xml format error ... \n");
    EXPECT_TRUE(data.update());
    EXPECT_EQ(data.cfgfile(), "");
}

TEST(AppData, UnreadableFileKeepsDefaults)
{
    const QString path = TestEnvironment::root() + "/missing.xml";
    zr::AppData data("ZrPlayer");
    testing::internal::CaptureStderr();
    data.load(path);
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()),
              "load xml file  error. " + path + " ... \n");
    EXPECT_TRUE(data.update());
    EXPECT_EQ(data.app_custom_id(), 0);
    EXPECT_EQ(data.others("cer_addr"), "");
}

TEST(AppData, WithoutRecordEverythingIsEmpty)
{
    const zr::AppData data("ZrPlayer");
    EXPECT_TRUE(data.version().isEmpty());
    EXPECT_FALSE(data.update());
    EXPECT_EQ(data.app_custom_id(), 0);
    EXPECT_TRUE(data.cerAddr().isEmpty());
}

TEST(AppData, BuiltInEditionIsComplete)
{
    zr::AppData data("ZrPlayer");
    testing::internal::CaptureStderr();
    ASSERT_NO_THROW(data.load(":/different/MqPlayer/orvel.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(data.appname(), "MqPlayer");
    EXPECT_FALSE(data.cfgfile().isEmpty());
    EXPECT_FALSE(data.cerAddr().isEmpty());
}
