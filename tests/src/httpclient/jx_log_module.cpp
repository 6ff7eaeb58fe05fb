// A module of its own that compiles the shared logger in, as every module of the process does.
#include "jx_log.h"

extern "C" __attribute__((visibility("default"))) FileLogInstance* JX_MODULE_ACQUIRE()
{
    return jx_log_acquire();
}

extern "C" __attribute__((visibility("default"))) void JX_MODULE_LOG(int level, const char* text)
{
    jx_log(jx_log_acquire(), level, "%s\n", text);
}
