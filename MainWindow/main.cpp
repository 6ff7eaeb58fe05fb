#include "AppData.h"
#include "Logger.h"
#include "Mgr.h"
#include "SingleApplication.h"
#include "SkinWidget.h"
#include "Startup.h"
#include "Tools.h"
#include "jx_log.h"

#include <QWidget>

int main(int argc, char** argv)
{
    SingleApplication app(argc, argv);
    load_language(&app);
    jx_log_acquire()->mask = 0;
    QApplication::setQuitOnLastWindowClosed(true);

    const QString message = argc > 2 ? QCoreApplication::arguments().at(2) : QString();
    if (app.isRunning() && app.sendMessage(message, 5000))
        return 0;

    zr::Tools::setLaunchTarget(argc > 1 ? argv[1] : nullptr);
    startup::handOffUpdate(argc);
    startup::composeFramework();
    g_mgr->logger->log(2, "start application ..", 107);

    auto* content = new QWidget;
    content->setObjectName("MainWindow");
    content->setWindowTitle(g_mgr->appData->app_chinese_name());

    zr::SkinWidget* frame = g_mgr->createSkinForm(content, true, true);
    QObject::connect(&app, &SingleApplication::messageReceived, frame, &zr::SkinWidget::slot_showNormal);
    frame->setUserVisible(true);
    frame->showForm();
    return QApplication::exec();
}
