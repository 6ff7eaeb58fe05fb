#pragma once

#include "Func_Tracer_Base.h"

#include <string>

class Func_Tracer final : public Func_Tracer_Base
{
public:
    Func_Tracer(const char* name, const char* folder);
    ~Func_Tracer() override;
    Func_Tracer(const Func_Tracer&) = delete;
    Func_Tracer& operator=(const Func_Tracer&) = delete;

    void setFile(FILE* file) override;
    void setEnabled(bool enabled) override;
    void enter(const char* function) override;
    void leave() override;

    const std::string& path() const { return m_path; }

private:
    void writeIndent(int levels);

    FILE* m_file = nullptr;
    bool m_notOwned = false;
    std::string m_path;
    int m_depth = 0;
    bool m_enabled = true;
};
