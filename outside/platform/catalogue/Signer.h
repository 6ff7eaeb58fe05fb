#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zr::platform {

/// Seconds since the epoch.
using Clock = std::function<std::int64_t()>;
std::int64_t systemClock();

/// Tokens and media signatures: HMAC-SHA256 under the platform's key, each with an expiry.
/// A token is "ID.EXPIRES.MAC"; a media signature is the query "expires=EXPIRES&sig=MAC".
class Signer final {
public:
    Signer(std::string key, Clock clock, std::int64_t tokenLifetime, std::int64_t urlLifetime);

    std::string issueToken(int accountId) const;
    /// The account a valid, unexpired token was issued to.
    std::optional<int> accountOfToken(const std::string& token) const;

    std::string mediaQuery(const std::string& mediaName) const;
    bool acceptsMedia(const std::string& mediaName, const std::string& expires, const std::string& sig) const;

private:
    std::string mac(const std::string& message) const;
    bool validMac(const std::string& message, const std::string& macHex) const;
    bool unexpired(const std::string& expires) const;

    std::string m_key;
    Clock m_clock;
    std::int64_t m_tokenLifetime;
    std::int64_t m_urlLifetime;
};

} // namespace zr::platform
