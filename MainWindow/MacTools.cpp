#include "MacTools.h"

#include <QProcess>

#include <cstdio>

namespace {

QProcess* g_caffeinate = nullptr;

} // namespace

void MacTools::keep_awake()
{
    if (g_caffeinate)
        g_caffeinate->close();
    delete g_caffeinate;
    std::fputs("-------  no_sleep ------\n", stderr);
    std::fflush(stderr);
    g_caffeinate = new QProcess;
    g_caffeinate->start("caffeinate", {"-u", "-t", "60"});
}
