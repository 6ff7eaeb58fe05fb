/*
 * Writes the engine's and FFmpeg's messages to one sink, passing each line through redactUrls
 * before it is written. Log::write formats its own lines and ffmpegLog receives FFmpeg's; both end
 * in writeLine, which does nothing until a sink is set. ffmpegLog also notes certificate errors in
 * a thread-local flag, with or without a sink, which takeCertificateRefusal reads and clears.
 */
#include "util/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

namespace zr::detail {

namespace {

std::atomic<FILE*> g_sink{nullptr};
// Keeps prefix, text and newline of one message together when several threads log.
std::mutex g_writeMutex;

void writeLine(const std::string& line)
{
    FILE* sink = g_sink.load();
    if (!sink)
        return;
    const std::string clean = redactUrls(line);
    std::lock_guard<std::mutex> lock(g_writeMutex);
    std::fputs("[zr] ", sink);
    std::fputs(clean.c_str(), sink);
    // FFmpeg's lines usually bring their own newline; one is added only where it is missing.
    if (clean.empty() || clean.back() != '\n')
        std::fputc('\n', sink);
    std::fflush(sink);
}

thread_local bool t_certificateRefused = false;

/// A connection's context is named after its protocol.
bool isTlsContext(void* avcl)
{
    // By FFmpeg's logging convention the context is a struct whose first member points to its
    // AVClass, hence the double indirection.
    const AVClass* type = avcl ? *static_cast<const AVClass* const*>(avcl) : nullptr;
    const char* name = type && type->item_name ? type->item_name(avcl) : nullptr;
    return name && std::strcmp(name, "tls") == 0;
}

/// FFmpeg reports a refused certificate only as an I/O error; its TLS layer's message says why.
void noteCertificateRefusal(void* avcl, int level, const char* line)
{
    if (level <= AV_LOG_ERROR && isTlsContext(avcl) && strcasestr(line, "certificate"))
        t_certificateRefused = true;
}

void ffmpegLog(void* avcl, int level, const char* format, va_list args)
{
    // FFmpeg's levels grow as messages become less important, so this drops info, verbose and
    // debug.
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    // Local and reset for each call, so every message gets its context prefix, even one that
    // continues a line.
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    // Comes before the sink test, so a refusal is noticed while the log is silent.
    noteCertificateRefusal(avcl, level, line);
    if (g_sink.load())
        writeLine(line);
}

bool isSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+'
        || c == '-' || c == '.';
}

bool endsUrl(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' || c == '"' || c == '<'
        || c == '>';
}

} // namespace

void Log::open(FILE* file)
{
    // A null file selects stderr; it does not close the log.
    g_sink.store(file ? file : stderr);
    installFfmpegHook();
}

void Log::installFfmpegHook()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(ffmpegLog); });
}

bool Log::takeCertificateRefusal()
{
    // Reading clears the flag, so one refusal is reported once. It has to be called on the thread
    // where FFmpeg logged the error.
    return std::exchange(t_certificateRefused, false);
}

void Log::write(const char* format, ...)
{
    if (!g_sink.load())
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    writeLine(line);
}

std::string redactUrls(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t mark = text.find("://", i);
        if (mark == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        std::size_t schemeStart = mark;
        while (schemeStart > i && isSchemeChar(text[schemeStart - 1]))
            --schemeStart;
        out.append(text, i, mark + 3 - i);
        std::size_t end = mark + 3;
        while (end < text.size() && !endsUrl(text[end]))
            ++end;
        std::string rest = text.substr(mark + 3, end - mark - 3);
        const std::size_t cut = rest.find_first_of("?#");
        if (cut != std::string::npos)
            rest.erase(cut);
        const std::size_t slash = rest.find('/');
        // The search goes backwards from the first slash, so the last "@" of the authority ends
        // the user part and one in the path is kept: "u:p@host/a@b?k=1" becomes "host/a@b".
        const std::size_t at = rest.rfind('@', slash == std::string::npos ? rest.size() : slash);
        if (at != std::string::npos && (slash == std::string::npos || at < slash))
            rest.erase(0, at + 1);
        out += rest;
        // Resumes at the delimiter, which is copied with the following text.
        i = end;
    }
    return out;
}

} // namespace zr::detail
