/*
 * Holds separate steps of the program's start: choosing translations by the system's territory,
 * handing over to an updater when its configuration file is present, and creating the global
 * objects g_mgr and g_gdata where they are still null.
 */
#include "Startup.h"

#include "AppExit.h"
#include "GData.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "Tools.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

const char kProductName[] = "ZrPlayer";

} // namespace

namespace {

void install(QTranslator* translator, bool loaded)
{
    // Only a loaded translator is kept; a failed one is deleted at once instead of living on as
    // the application's child.
    if (loaded)
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

// Qt's own texts (the standard buttons, the file dialog) speak the program's language too.
void load_language(QApplication* app)
{
    const QLocale::Territory territory = QLocale::system().territory();
    const bool chinese = territory == QLocale::China || territory == QLocale::HongKong
                         || territory == QLocale::Taiwan;
    auto* translator = new QTranslator(app);
    install(translator, translator->load(chinese ? ":/cn.qm" : ":/english.qm"));
    // Qt's built-in texts are English already, so only Chinese needs a second file.
    if (!chinese)
        return;
    auto* qtTexts = new QTranslator(app);
    install(qtTexts, qtTexts->load(territory == QLocale::China ? "qtbase_zh_CN" : "qtbase_zh_TW",
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

namespace startup {

void handOffUpdate(int argc)
{
    // argc counts the program itself, so this admits one or two arguments.
    if (argc != 2 && argc != 3)
        return;
    const QString path = zr::Tools::updateCfgPath(kProductName).replace('\\', '/');
    if (!zr::Tools::fileExists(path))
        return;
    zr::Tools::runLaunchTarget({path, "0"});
    zr::AppExit::exit(0);
}

void composeFramework()
{
    // Only a thrown C string is handled here; other exceptions pass on to the caller.
    try {
        if (!g_mgr)
            g_mgr = new share::Mgr(kProductName);
        if (!g_gdata)
            g_gdata = new GData;
    } catch (const char* error) {
        zr::MessageBox::information(nullptr, QObject::tr("错误"), QString::fromLocal8Bit(error));
        zr::AppExit::exit(0);
    }
}

} // namespace startup
