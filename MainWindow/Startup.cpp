#include "Startup.h"

#include "AppExit.h"
#include "GData.h"
#include "MessageBox.h"
#include "Mgr.h"
#include "Tools.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

namespace {

const char kProductName[] = "ZrPlayer";

} // namespace

void load_language(QApplication* app)
{
    const QLocale::Territory territory = QLocale::system().territory();
    const bool chinese = territory == QLocale::China || territory == QLocale::HongKong
                         || territory == QLocale::Taiwan;
    auto* translator = new QTranslator(app);
    if (translator->load(chinese ? ":/cn.qm" : ":/english.qm"))
        QApplication::installTranslator(translator);
}

namespace startup {

void handOffUpdate(int argc)
{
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
