#pragma once

#include <cstdio>

// Writes an indented tree of function entries and exits.
class Func_Tracer_Base
{
public:
    virtual ~Func_Tracer_Base() = default;
    virtual void setFile(FILE* file) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void enter(const char* function) = 0;
    virtual void leave() = 0;
};
