#include "Signer.h"

#include "Crypto.h"

#include <chrono>

namespace zr::platform {

namespace {

// Decimal digits only, short enough for an int64: no sign, no blanks, no overflow.
std::optional<std::int64_t> decimal(const std::string& text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string tokenMessage(const std::string& id, const std::string& expires)
{
    return "token\n" + id + "\n" + expires;
}

std::string mediaMessage(const std::string& name, const std::string& expires)
{
    return "media\n" + name + "\n" + expires;
}

} // namespace

std::int64_t systemClock()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Signer::Signer(std::string key, Clock clock, std::int64_t tokenLifetime, std::int64_t urlLifetime)
    : m_key(std::move(key))
    , m_clock(std::move(clock))
    , m_tokenLifetime(tokenLifetime)
    , m_urlLifetime(urlLifetime)
{
}

std::string Signer::issueToken(int accountId) const
{
    const std::string id = std::to_string(accountId);
    const std::string expires = std::to_string(m_clock() + m_tokenLifetime);
    return id + "." + expires + "." + mac(tokenMessage(id, expires));
}

std::optional<int> Signer::accountOfToken(const std::string& token) const
{
    const std::size_t first = token.find('.');
    const std::size_t second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    const std::string id = token.substr(0, first);
    const std::string expires = token.substr(first + 1, second - first - 1);
    const auto accountId = decimal(id);
    if (!accountId || *accountId > INT32_MAX || !unexpired(expires)
        || !validMac(tokenMessage(id, expires), token.substr(second + 1)))
        return std::nullopt;
    return static_cast<int>(*accountId);
}

std::string Signer::mediaQuery(const std::string& mediaName) const
{
    const std::string expires = std::to_string(m_clock() + m_urlLifetime);
    return "expires=" + expires + "&sig=" + mac(mediaMessage(mediaName, expires));
}

bool Signer::acceptsMedia(const std::string& mediaName, const std::string& expires, const std::string& sig) const
{
    return unexpired(expires) && validMac(mediaMessage(mediaName, expires), sig);
}

std::string Signer::mac(const std::string& message) const
{
    return crypto::hex(crypto::hmacSha256(m_key, message));
}

bool Signer::validMac(const std::string& message, const std::string& macHex) const
{
    return crypto::equalConstantTime(mac(message), macHex);
}

bool Signer::unexpired(const std::string& expires) const
{
    const auto at = decimal(expires);
    return at && *at >= m_clock();
}

} // namespace zr::platform
