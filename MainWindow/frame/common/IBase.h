#pragma once

#include <string>

namespace share {

class IMgr;

// A plug-in module: what the module manager registers under the module's name.
class IBase
{
public:
    virtual ~IBase() = default;
    virtual std::string name() const = 0;
};

// The export of every module file: the module, or null when it declines. It keeps the
// manager pointer it is handed.
using ModuleFactory = IBase* (*)(IMgr* mgr);

} // namespace share

#define ZR_MODULE_FACTORY_NAME "get_zr_module"
