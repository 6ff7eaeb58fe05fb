#include "Logger.h"

#include "LogFiles.h"

#include <cstdarg>

namespace zr {

namespace {

constexpr char kTimeFormat[] = "%Y-%m-%d %H:%M:%S  ";
constexpr size_t kLineSize = 1024;

} // namespace

Logger::Logger(const char* name, const char* folder)
    : m_path(LogFiles::path(name, folder, LogFiles::now("%Y-%m-%d"), "_zr.log"))
{
}

Logger::~Logger()
{
    if (m_file)
        std::fputc('\n', m_file);
    setFile(stderr);
}

void Logger::setFile(FILE* file)
{
    if (m_file && !m_notOwned)
        std::fclose(m_file);
    m_file = file;
    m_notOwned = true;
    m_level = file ? 1 : 0;
}

void Logger::setLevel(int level)
{
    m_level = level;
}

void Logger::openStream()
{
    m_file = LogFiles::openForAppend(m_path, m_notOwned);
    std::fprintf(m_file, "------------------------- %s\n", LogFiles::now(kTimeFormat).c_str());
}

void Logger::log(int level, const char* format, int line, ...)
{
    if (level > m_level)
        return;
    if (!m_file)
        openStream();

    char text[kLineSize];
    int used = std::snprintf(text, kLineSize, "%s[%d] ", LogFiles::now(kTimeFormat).c_str(), line);
    if (used >= 0 && size_t(used) < kLineSize) {
        va_list arguments;
        va_start(arguments, line);
        std::vsnprintf(text + used, kLineSize - size_t(used), format, arguments);
        va_end(arguments);
    }
    std::fprintf(m_file, "%s\n", text);
    std::fflush(m_file);
}

} // namespace zr
