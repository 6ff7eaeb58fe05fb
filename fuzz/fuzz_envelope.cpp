// A finished reply of the platform's encrypted form protocol, read into its envelope under the
// built-in edition's key.
#include "FinishedReply.h"
#include "FuzzProgram.h"
#include "ResponseEnvelope.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzProgram::composeFramework((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FinishedReply reply(QNetworkReply::NoError, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const ResponseEnvelope envelope(&reply);
    return 0;
}
