#pragma once

#include <string>

namespace share {

class IBase;

// What a plug-in module sees of the module manager. Modules are built apart from the
// program, so the order of these operations is fixed.
class IMgr
{
public:
    virtual ~IMgr() = default;
    virtual bool externalConfig() const = 0;
    virtual void* reserved1() = 0;
    virtual int reserved2() = 0;
    virtual int reserved3() = 0;
    virtual int reserved4() = 0;
    virtual int reserved5() = 0;
    virtual int reserved6() = 0;
    virtual IBase* module(const std::string& name) const = 0;
    virtual void reserved7(int, int) = 0;
    virtual void reserved8() = 0;
    virtual double reserved9() = 0;
    // The platform's service base address ("cer_addr" of the edition document), UTF-8.
    virtual std::string cerAddr() const = 0;
    virtual std::string md5Hex(const std::string& text) const = 0;
    virtual std::string base64Encode(const std::string& bytes) const = 0;
};

} // namespace share
