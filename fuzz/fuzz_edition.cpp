// The edition document, read from its file as the module manager reads orvel.xml at start.
#include "AppData.h"
#include "FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnvironment::makeFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zr::AppData edition("ZrPlayer");
    try {
        edition.load(FuzzEnvironment::writeInput("orvel.xml", data, size));
    } catch (const char*) {
        // A configuration error: the program shows it in a box and ends.
    }
    return 0;
}
