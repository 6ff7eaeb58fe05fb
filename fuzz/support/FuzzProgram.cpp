#include "FuzzProgram.h"

#include "FuzzEnvironment.h"
#include "GData.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "Startup.h"

#include <QDBusConnection>
#include <QTest>

#include <cstdio>
#include <cstdlib>

void FuzzProgram::composeFramework(const char* program)
{
    FuzzEnvironment::startApplication(program);
    zr::MessageBox::setHook([](const zr::MessageBox::Call&) { return 0; });
    startup::composeFramework();
}

void FuzzProgram::composeMainWindow(const char* program)
{
    composeFramework(program);
    if (g_gdata->mainWindow)
        return;
    g_gdata->set_main_window(new MainWindow(nullptr));
    // A while after it starts, the main window keeps the screen awake through the buses; connected
    // now, Qt's bus thread is there before the first input instead of starting during one.
    QDBusConnection::sessionBus();
    QDBusConnection::systemBus();
    if (!QTest::qWaitFor([] { return !g_gdata->download_dir().isEmpty(); }, 10000)) {
        std::fputs("the main window never read its download folder\n", stderr);
        std::abort();
    }
}
