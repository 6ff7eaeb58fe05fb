/*
 * Exports the module's C factory and checks its signature against share::ModuleFactory at compile
 * time.
 */
#include "Tunekit.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) share::IBase* get_zr_module(share::IMgr* mgr)
{
    return mgr ? new tunekit::Tunekit(mgr) : nullptr;
}

static_assert(std::is_same_v<decltype(&get_zr_module), share::ModuleFactory>);
