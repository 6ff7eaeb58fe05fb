#pragma once

#include "Logger_Base.h"

#include <string>

namespace zr {

// One file per start day, "<folder>/<name><yyyy-mm-dd>_zr.log", opened at the first message.
// When the file cannot be opened, lines go to standard error.
class Logger final : public Logger_Base
{
public:
    Logger(const char* name, const char* folder);
    ~Logger() override;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void setFile(FILE* file) override;
    void setLevel(int level) override;
    void log(int level, const char* format, int line, ...) override
        __attribute__((format(printf, 3, 5)));

    const std::string& path() const { return m_path; }

private:
    void openStream();

    std::string m_path;
    FILE* m_file = nullptr;
    bool m_notOwned = false;
    int m_level = 4;
};

} // namespace zr
