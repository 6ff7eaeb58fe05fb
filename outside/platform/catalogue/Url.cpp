/*
 * Tells web addresses by their scheme prefix and builds file: URLs from paths, one byte at a time.
 */
#include "Url.h"

#include <algorithm>
#include <cctype>

namespace zr::platform {

namespace {

// Only the text is folded, so lowerPrefix must already be in lower case.
bool startsWithNoCase(const std::string& text, const std::string& lowerPrefix)
{
    return text.size() >= lowerPrefix.size()
        && std::equal(lowerPrefix.begin(), lowerPrefix.end(), text.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

bool isWebAddress(const std::string& address)
{
    return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://");
}

std::string fileUrl(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // The high half of the byte gives the first digit and the low half the second: a
            // space, 0x20, becomes %20.
            url += digits[c >> 4];
            url += digits[c & 0x0f];
        }
    }
    return url;
}

} // namespace zr::platform
