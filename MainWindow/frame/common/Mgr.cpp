#include "Mgr.h"

#include "AppData.h"
#include "AppExit.h"
#include "Common.h"
#include "Config.h"
#include "HttpManager.h"
#include "IBase.h"
#include "Logger.h"
#include "MessageBox.h"
#include "SkinForm.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>

#include <cstdlib>
#include <memory>

share::Mgr* g_mgr = nullptr;

namespace share {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("share::Mgr", text);
}

} // namespace

Mgr::Mgr(const QString& name)
{
    // Held locally until the edition document loaded, so a configuration error leaves nothing.
    auto utilities = std::make_unique<zr::Common>();
    auto edition = std::make_unique<zr::AppData>(name);
    edition->load(editionConfigPath());
    common = utilities.release();
    appData = edition.release();

    config = new zr::Config;
    config->init(appData->cfgfile(), appData->appname());
    zr::AppExit::addHandler([settings = config] { settings->sync(); });

    httpManager = new zr::HttpManager;

    const QByteArray logFolder = tr("%1/log").arg(zr::Config::dataDir(name)).toLocal8Bit();
    logger = new zr::Logger(name.toUtf8().constData(), logFolder.constData());
    logger->setLevel(appData->log_level());

    loadModules();
}

// The services and modules live until the process ends.
Mgr::~Mgr() = default;

bool Mgr::externalConfig() const { return externalConfigFlag; }
void* Mgr::reserved1() { return nullptr; }
int Mgr::reserved2() { return 0; }
int Mgr::reserved3() { return 0; }
int Mgr::reserved4() { return 0; }
int Mgr::reserved5() { return 0; }
int Mgr::reserved6() { return 0; }
void Mgr::reserved7(int, int) {}
void Mgr::reserved8() {}
double Mgr::reserved9() { return 1.0; }

IBase* Mgr::module(const std::string& name) const
{
    const auto found = modules.find(name);
    return found == modules.end() ? nullptr : found->second;
}

std::string Mgr::cerAddr() const
{
    return appData->cerAddr().toStdString();
}

std::string Mgr::md5Hex(const std::string& text) const
{
    char* hex = zr::Common::md5String(text.c_str());
    const std::string result(hex);
    std::free(hex);
    return result;
}

std::string Mgr::base64Encode(const std::string& bytes) const
{
    return zr::Common::base64Encode(bytes.c_str());
}

zr::SkinWidget* Mgr::createSkinForm(QWidget* content, bool resizable, bool mainWindow)
{
    return new zr::SkinForm(content, resizable, mainWindow);
}

QString Mgr::editionConfigPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + "/orvel.xml";
    if (!zr::Common::fileExists(beside))
        return QStringLiteral(":/different/MqPlayer/orvel.xml");
    externalConfigFlag = true;
    return beside;
}

// Files are taken in name order, so the first of two modules reporting one name wins.
void Mgr::loadModules()
{
    const QStringList moduleNames = {tr("Tunekit.so")};
    const QFileInfoList files = QDir(QCoreApplication::applicationDirPath())
                                    .entryInfoList({"*.so"}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString path = file.filePath();
        for (const QString& moduleName : moduleNames) {
            if (path.endsWith(moduleName, Qt::CaseInsensitive)) {
                loadModule(path);
                break;
            }
        }
    }
}

void Mgr::loadModule(const QString& path)
{
    QLibrary library(path);
    if (!library.load()) {
        zr::MessageBox::information(nullptr, tr("提示"), tr("%1 加载失败").arg(path), {tr("确定")});
        qDebug() << "@Mgr module load failed : " << path;
        return;
    }
    const auto factory = reinterpret_cast<ModuleFactory>(library.resolve(ZR_MODULE_FACTORY_NAME));
    if (!factory) {
        qDebug() << "@main dll is not okay : " << path;
        return;
    }
    IBase* loaded = factory(this);
    if (!loaded)
        return;
    modules.emplace(loaded->name(), loaded);
    qDebug() << "@main load  dll : " << path;
}

} // namespace share
