#include "Func_Tracer.h"

#include "LogFiles.h"

namespace {

constexpr char kTimeFormat[] = "%Y-%m-%d %H:%M:%S  ";

} // namespace

Func_Tracer::Func_Tracer(const char* name, const char* folder)
    : m_path(zr::LogFiles::path(name, folder, zr::LogFiles::now(kTimeFormat), "_zr.tcr"))
{
}

Func_Tracer::~Func_Tracer()
{
    if (!m_file)
        return;
    std::fputc('\n', m_file);
    if (!m_notOwned)
        std::fclose(m_file);
}

void Func_Tracer::setFile(FILE* file)
{
    if (m_file && !m_notOwned)
        std::fclose(m_file);
    m_file = file;
    m_notOwned = true;
}

void Func_Tracer::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

void Func_Tracer::enter(const char* function)
{
    if (!m_enabled)
        return;
    if (!m_file) {
        m_file = zr::LogFiles::openForAppend(m_path, m_notOwned);
        std::fprintf(m_file, "===+===+===+===+===+===+=== %s\n", zr::LogFiles::now(kTimeFormat).c_str());
    }
    writeIndent(m_depth);
    std::fprintf(m_file, "|__%s\n", function);
    ++m_depth;
    std::fflush(m_file);
}

void Func_Tracer::leave()
{
    if (!m_file)
        return;
    writeIndent(m_depth - 1);
    std::fputs("|__@\n", m_file);
    std::fflush(m_file);
    --m_depth;
}

void Func_Tracer::writeIndent(int levels)
{
    for (int i = 0; i < levels; ++i)
        std::fputs("|   ", m_file);
}
