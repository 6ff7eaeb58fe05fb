// The download-list reply, read into its courses below a download folder of the run's own.
#include "DownData.h"
#include "FuzzEnvironment.h"
#include "FuzzProgram.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzProgram::composeFramework((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDir root(FuzzEnvironment::root() + "/downloads");
    root.mkpath(".");
    DownData list;
    list.parse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)), root.path());
    // The course folders that the list made.
    root.removeRecursively();
    return 0;
}
