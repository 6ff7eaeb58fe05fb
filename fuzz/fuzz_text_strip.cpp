// The text strip's JSON, which a course gives in its remarks, set on the video view as a lesson
// of the course starts, and the view painted with the strip shown.
#include "FuzzProgram.h"
#include "GraphicsView.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzProgram::composeFramework((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GraphicsView view;
    view.resize(640, 360);
    view.set_ad_text(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    view.grab();
    return 0;
}
