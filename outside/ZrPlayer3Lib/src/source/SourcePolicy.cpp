/*
 * Sorts a source string into refused, local or network, and builds the FFmpeg options that go with
 * the result. classify prepares a redacted form first, so a refusal can quote it, then tries http
 * and https, file:, other schemes, and takes what is left as a plain path. It decides on the text
 * alone and opens neither file nor connection. The helpers above it cut, decode and compare that
 * text; the two timeouts are read from the environment at each call.
 */
#include "source/SourcePolicy.h"

#include "HexDigit.h"
#include "util/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unistd.h>

extern "C" {
#include <libavutil/dict.h>
}

namespace zr::detail {

namespace {

std::string lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // the bytes of UTF-8 names can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The prefix has to be given in lower case, since only the text is lowered before the comparison.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const std::string p(prefix);
    return text.size() >= p.size() && lower(text.substr(0, p.size())) == p;
}

/// "scheme:" at the start, in the RFC 3986 sense.
bool hasScheme(const std::string& url)
{
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    // Only a colon reached through scheme characters counts. "lesson:1.mp4" has a scheme, while
    // "dir/lesson:1.mp4" stops at the slash and stays a plain path.
    for (char c : url) {
        if (c == ':')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// Turns each %XX into its byte, so "a%20b" gives 2 * 16 + 0 = 32, a space. An incomplete or
// non-hex sequence such as "%2" at the end or "%zz" is kept literally, and "+" is left alone.
std::string percentDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexDigitValue(text[i + 1]);
            const int lo = hexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Dot segments are not resolved: with /srv as the working directory, "../a.mp4" becomes
// "/srv/../a.mp4".
std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer))
        return path;
    return std::string(buffer) + "/" + path;
}

/// Path part of a URL or path (before query and fragment).
std::string pathPart(const std::string& url)
{
    const std::size_t cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

bool isVendorContainer(const std::string& path)
{
    // Only the last path component is examined, so a dot in a directory name does not count as an
    // extension.
    const std::size_t slash = path.find_last_of('/');
    const std::string name = lower(slash == std::string::npos ? path : path.substr(slash + 1));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string ext = name.substr(dot + 1);
    if (ext == "zr" || ext == "qkv")
        return true;
    // The size test keeps longer extensions out: "zr2" matches, "zr10" and "zr1" do not. Only the
    // last extension counts, so "a.zr.mp4" is no vendor container.
    return ext.size() == 3 && ext[0] == 'z' && ext[1] == 'r' && ext[2] >= '2' && ext[2] <= '9';
}

// ffmpegUrl and path stay empty in a refused source, so it carries nothing that could be opened.
Source refuse(const std::string& shown, const char* why)
{
    Source s;
    s.kind = Source::Kind::Refused;
    s.shownUrl = shown;
    s.refusal = why;
    return s;
}

long long millisecondsFromEnvironment(const char* name, long long fallback)
{
    if (const char* value = std::getenv(name)) {
        // atoll gives 0 for text without a leading number, so such a value falls back like zero or
        // a negative one; "5s" counts as 5.
        const long long ms = std::atoll(value);
        if (ms > 0)
            return ms;
    }
    return fallback;
}

} // namespace

long long networkTimeoutUs()
{
    // Milliseconds to the microseconds FFmpeg expects: the default 8000 becomes 8000000.
    return millisecondsFromEnvironment("ZR_ENGINE_NET_TIMEOUT_MS", 8000) * 1000;
}

std::chrono::milliseconds sourceDeadline()
{
    return std::chrono::milliseconds(millisecondsFromEnvironment("ZR_ENGINE_SOURCE_DEADLINE_MS", 30000));
}

Source Source::classify(const std::string& url)
{
    std::string shown = redactUrls(url);
    if (hasScheme(url))
        shown = pathPart(shown); // a query is a credential whatever the scheme
    if (url.empty())
        return refuse(shown, "empty source");
    // A C string ends at the first NUL, so FFmpeg would open a shorter name than the one checked
    // here.
    if (url.find('\0') != std::string::npos)
        return refuse(shown, "invalid source");

    Source s;
    s.shownUrl = shown;
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")) {
        if (isVendorContainer(pathPart(url)))
            return refuse(shown, "unsupported container");
        // Schemes are case-insensitive; FFmpeg's protocol names are lower case.
        const std::size_t colon = url.find(':');
        s.kind = Kind::Network;
        // Only the scheme is lowered. Path and query keep their case, because servers may
        // distinguish it and a signature may cover it.
        s.ffmpegUrl = lower(url.substr(0, colon)) + url.substr(colon);
        return s;
    }

    std::string path;
    if (startsWithNoCase(url, "file:")) {
        // Query and fragment are cut before decoding, so an encoded "%3F" survives as a question
        // mark in the file name. A plain path is not cut at all, since "?" and "#" are ordinary
        // characters there.
        std::string rest = pathPart(url.substr(5));
        if (rest.rfind("//", 0) == 0) {
            // file://host/path: only an empty host or localhost names this machine.
            const std::size_t slash = rest.find('/', 2);
            const std::string host = lower(rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2));
            if (!host.empty() && host != "localhost")
                return refuse(shown, "file URL of another host");
            // For "//localhost/a" the slash is at 11, the host is the 9 characters from 2, and
            // "/a" remains. Without a slash after the host nothing remains, and the check below
            // refuses it.
            rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
        path = percentDecode(rest);
        if (path.empty() || path[0] != '/')
            return refuse(shown, "file URL without an absolute path");
    } else if (hasScheme(url)) {
        return refuse(shown, "protocol not allowed");
    } else {
        path = absolutePath(url);
    }
    // Checked on the decoded path, so "a%2Ezr" in a file: URL is recognised as "a.zr".
    if (isVendorContainer(path))
        return refuse(shown, "unsupported container");
    s.kind = Kind::Local;
    // The explicit prefix keeps FFmpeg from reading a colon in the file name as the end of a
    // protocol name.
    s.ffmpegUrl = "file:" + path;
    s.path = path;
    s.shownUrl = redactUrls(path);
    return s;
}

AVDictionary* Source::openOptions() const
{
    AVDictionary* options = nullptr;
    if (kind == Kind::Local) {
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        return options;
    }
    const std::string timeout = std::to_string(networkTimeoutUs());
    // https runs over tls, and tls over tcp; without the lower layers in the list the connection
    // would be rejected.
    av_dict_set(&options, "protocol_whitelist", "http,https,tls,tcp", 0);
    av_dict_set(&options, "tls_verify", "1", 0);
    // Extra trust for a self-hosted platform or a test server; verification stays on.
    if (const char* ca = std::getenv("ZR_ENGINE_CA_FILE"); ca && *ca)
        av_dict_set(&options, "ca_file", ca, 0);
    // av_dict_set copies its strings with flags 0, so the local timeout text may go out of scope.
    av_dict_set(&options, "rw_timeout", timeout.c_str(), 0);
    av_dict_set(&options, "timeout", timeout.c_str(), 0);
    av_dict_set(&options, "reconnect", "1", 0);
    av_dict_set(&options, "reconnect_on_network_error", "1", 0);
    av_dict_set(&options, "reconnect_delay_max", "2", 0);
    av_dict_set(&options, "user_agent", "ZrPlayer3Lib", 0);
    return options;
}

} // namespace zr::detail
