/*
 * Starts the program: a second instance passes its message to the running one and leaves, the
 * first builds the framework, the main window and its frame, then runs the event loop.
 * composeFramework() comes before the first use of g_mgr here.
 */
#include "GData.h"
#include "Logger.h"
#include "MainWindow.h"
#include "Mgr.h"
#include "SingleApplication.h"
#include "SkinWidget.h"
#include "Startup.h"
#include "Tools.h"
#include "ZrNet.h"
#include "jx_log.h"

int main(int argc, char** argv)
{
    ZR_Client::ZrNet::globalInit();
    SingleApplication app(argc, argv);
    load_language(&app);
    jx_log_acquire()->mask = 0;
    QApplication::setQuitOnLastWindowClosed(true);

    const QString message = argc > 2 ? QCoreApplication::arguments().at(2) : QString();
    // If the message cannot be sent, this instance starts up as usual.
    if (app.isRunning() && app.sendMessage(message, 5000))
        return 0;

    zr::Tools::setLaunchTarget(argc > 1 ? argv[1] : nullptr);
    startup::handOffUpdate(argc);
    startup::composeFramework();
    g_mgr->logger->log(2, "start application ..", 107);

    // The main window and its frame live until the process ends.
    auto* window = new MainWindow(nullptr);
    QObject::connect(&app, &SingleApplication::messageReceived, window, &MainWindow::slot_active_play);
    g_gdata->set_main_window(window);
    zr::SkinWidget* frame = g_mgr->createSkinForm(window, true, true);
    window->connect_skin(frame);
    frame->setUserVisible(true);
    frame->showForm();
    return QApplication::exec();
}
