#pragma once

#include <cstdio>

// A leveled line logger: a message is written when its level is not above the threshold.
class Logger_Base
{
public:
    virtual ~Logger_Base() = default;
    virtual void setFile(FILE* file) = 0;
    virtual void setLevel(int level) = 0;
    virtual void log(int level, const char* format, int line, ...)
        __attribute__((format(printf, 3, 5))) = 0;
};
