/*
 * Runs the real manager against files on disk: an edition document beside the test program, the
 * module libraries, and the configuration and log under the test's data home. The manager picks
 * its edition while it is being constructed, so a test writes its document first and calls
 * makeManager afterwards. The fixture removes that document around each test and records message
 * boxes instead of showing them.
 */
#include "AppData.h"
#include "Config.h"
#include "INet.h"
#include "Logger.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

QString besideProgram()
{
    return QCoreApplication::applicationDirPath() + "/orvel.xml";
}

// Every box the manager shows is recorded and answered with its first button.
class ModuleManager : public testing::Test
{
protected:
    void SetUp() override
    {
        // A document left by a run that ended early would otherwise replace the built-in edition.
        QFile::remove(besideProgram());
        zr::MessageBox::setHook([this](const zr::MessageBox::Call& call) {
            m_boxes.append(call);
            return 0;
        });
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        zr::MessageBox::setHook({});
        QFile::remove(besideProgram());
    }

    static void writeBeside(const QByteArray& document)
    {
        QFile file(besideProgram());
        file.open(QIODevice::WriteOnly);
        file.write(document);
    }

    // Both arguments are inserted as raw XML, so others can carry data elements; the remaining
    // values are fixed.
    static QByteArray edition(const QByteArray& version, const QByteArray& others)
    {
        return "<orvel><appname>Beside</appname><app_chinese_name>c</app_chinese_name>"
               "<version>" + version + "</version><time>t</time><cfgfile>beside.ini</cfgfile>"
               "<logfile>l</logfile><log_level>1</log_level><logon>1</logon><debug_level>0</debug_level>"
               "<hostaddr>h</hostaddr><update>0</update><app_theme>a</app_theme><company_name/>"
               "<company_host/><app_custom_id>9</app_custom_id><company_telephone/><company_wechat/>"
               "<company_qq/><company_about/><others>" + others + "</others></orvel>";
    }

    QList<zr::MessageBox::Call> m_boxes;
};

// Like the program's manager, each one lives until the process ends: its services and modules
// are never released.
share::Mgr& makeManager()
{
    // The static list keeps every manager reachable, so a leak checker does not report them. If
    // the constructor throws, nothing is added.
    static std::vector<share::Mgr*> managers;
    managers.push_back(new share::Mgr("ZrPlayer"));
    return *managers.back();
}

// Gives an empty string for a null module, for one that is no INet and for a failed GetCourse, so
// a comparison fails instead of crashing.
std::string courseOf(share::IBase* module)
{
    auto* net = dynamic_cast<share::INet*>(module);
    std::string out;
    return net && net->GetCourse(out) ? out : std::string();
}

} // namespace

TEST_F(ModuleManager, RegistersMatchingModulesByTheirReportedName)
{
    share::Mgr& mgr = makeManager();
    // The MD5 of "abc", which the fixture module computes through the manager it was handed.
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";

    // The mark in front tells which copy answered: a later library reporting the same name must
    // not replace the one registered.
    EXPECT_EQ(courseOf(mgr.module("Tunekit")), "first|" + mgr.cerAddr() + "|" + md5);
    EXPECT_EQ(courseOf(mgr.module("Other")), "other|" + mgr.cerAddr() + "|" + md5);
    // The lower-case name shows that lookup is case-sensitive.
    for (const char* absent : {"Unrelated", "NoFactory", "Null", "tunekit", ""})
        EXPECT_EQ(mgr.module(absent), nullptr) << absent;
    // Counted after the failed lookups, so a lookup that inserted an empty entry would show up
    // here.
    EXPECT_EQ(mgr.modules.size(), 2u);

    // Only the library that cannot be loaded raises a box; one without a factory, or whose factory
    // declines, is passed over silently.
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].title, "提示");
    EXPECT_EQ(m_boxes[0].text, QCoreApplication::applicationDirPath() + "/brokenTunekit.so 加载失败");
    EXPECT_EQ(m_boxes[0].buttons, QStringList{"确定"});
}

TEST_F(ModuleManager, BuiltInEditionComposesTheServices)
{
    share::Mgr& mgr = makeManager();
    EXPECT_FALSE(mgr.externalConfig());
    EXPECT_EQ(mgr.appData->appname(), "MqPlayer");
    EXPECT_EQ(mgr.cerAddr(), mgr.appData->cerAddr().toStdString());
    EXPECT_FALSE(mgr.cerAddr().empty());
    EXPECT_EQ(mgr.config->path(), TestEnvironment::dataHome() + "/MqPlayer/" + mgr.appData->cfgfile());

    // The limit is inclusive: a message at the edition's level is written, one a single step above
    // it is dropped.
    mgr.logger->log(mgr.appData->log_level(), "at the edition's level", 1);
    mgr.logger->log(mgr.appData->log_level() + 1, "above it", 2);
    // The log is filed under the name given to the manager's constructor, while the configuration
    // path above uses the edition's appname.
    QFile log(TestEnvironment::dataHome() + "/ZrPlayer/log/ZrPlayer"
              + QDate::currentDate().toString("yyyy-MM-dd") + "_zr.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("at the edition's level"));
    EXPECT_FALSE(text.contains("above it"));
}

TEST_F(ModuleManager, DocumentBesideTheProgramReplacesTheBuiltInOne)
{
    writeBeside(edition("3.0", "<data><key>cer_addr</key><value>https://beside.example</value></data>"));
    share::Mgr& mgr = makeManager();
    EXPECT_TRUE(mgr.externalConfig());
    EXPECT_EQ(mgr.appData->appname(), "Beside");
    EXPECT_EQ(mgr.cerAddr(), "https://beside.example");
    EXPECT_EQ(mgr.config->path(), TestEnvironment::dataHome() + "/Beside/beside.ini");

    // Goes through the interface that modules receive, not the concrete manager.
    share::IMgr& modules = mgr;
    EXPECT_EQ(modules.base64Encode("abc"), "YWJj");
    EXPECT_EQ(modules.reserved9(), 1.0);
}

TEST_F(ModuleManager, EditionWithoutPlatformAddressGivesAnEmptyOne)
{
    // The others element is present but lacks the cer_addr key, which must yield an empty address
    // and no error.
    writeBeside(edition("3.0", "<data><key>other</key><value>x</value></data>"));
    share::Mgr& mgr = makeManager();
    EXPECT_EQ(mgr.cerAddr(), "");
}

TEST_F(ModuleManager, ConfigurationErrorLeavesTheConstructor)
{
    // A version of one space counts as empty.
    writeBeside(edition(" ", ""));
    try {
        makeManager();
        // Reached only if construction succeeds, which would mean the bad version was accepted.
        FAIL() << "no configuration error";
    } catch (const char* error) {
        // The error is thrown as a plain C string, so a handler for std::exception would not catch
        // it.
        EXPECT_STREQ(error, "xml config version is empty .");
    }
}

// A module that reports a name already registered stays with its library, unreleased.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its unmangled name and ignores leaks whose
    // allocation stack includes get_zr_module.
    return "leak:get_zr_module\n";
}
