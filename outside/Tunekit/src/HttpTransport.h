#pragma once

#include "Transport.h"

#include <cstddef>

namespace tunekit {

/// One HTTP POST per operation to BASE/api/OPERATION on libcurl: the request text as the body,
/// the token as a Bearer header, TLS verified, bounded by a timeout and by the size of the
/// reply. Safe for concurrent calls: every call has a handle of its own.
class HttpTransport final : public Transport {
public:
    /// The largest reply held; a larger one fails with a text of its own. An account's library
    /// comes in one reply of about 360 bytes a lesson: this holds some 180,000 lessons.
    static constexpr std::size_t kReplyLimit = 64u << 20;

    HttpTransport(std::string baseUrl, long timeoutMs);
    Exchange send(const std::string& operation, const std::string& body, const std::string& token) override;

private:
    std::string m_baseUrl;
    long m_timeoutMs;
};

} // namespace tunekit
