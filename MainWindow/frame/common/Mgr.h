#pragma once

#include "IMgr.h"

#include <QString>

#include <map>
#include <string>

class QWidget;

namespace zr {
class AppData;
class Common;
class Config;
class HttpManager;
class Logger;
class SkinWidget;
} // namespace zr

namespace share {

// Composes the framework services at start and loads the plug-in modules from the program
// folder. Created once by main, never destroyed; read-only once constructed.
class Mgr final : public IMgr
{
public:
    // Throws the edition document's configuration error text (`const char*`).
    explicit Mgr(const QString& name);
    ~Mgr() override;
    Mgr(const Mgr&) = delete;
    Mgr& operator=(const Mgr&) = delete;

    bool externalConfig() const override;
    void* reserved1() override;
    int reserved2() override;
    int reserved3() override;
    int reserved4() override;
    int reserved5() override;
    int reserved6() override;
    IBase* module(const std::string& name) const override;
    void reserved7(int, int) override;
    void reserved8() override;
    double reserved9() override;
    std::string cerAddr() const override;
    std::string md5Hex(const std::string& text) const override;
    std::string base64Encode(const std::string& bytes) const override;

    zr::SkinWidget* createSkinForm(QWidget* content, bool resizable, bool mainWindow);
    QString editionConfigPath();
    void loadModules();

    zr::AppData* appData = nullptr;
    zr::Common* common = nullptr;
    zr::Config* config = nullptr;
    zr::HttpManager* httpManager = nullptr;
    bool externalConfigFlag = false;
    zr::Logger* logger = nullptr;
    std::map<std::string, IBase*> modules;

private:
    void loadModule(const QString& path);
};

} // namespace share

extern share::Mgr* g_mgr;
