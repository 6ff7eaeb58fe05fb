#pragma once

#include <string>

namespace tunekit {

/// What a transport brings back: the platform's reply, or a text for the user when none came.
struct Exchange {
    bool delivered = false;
    std::string text;
};

/// The way to the platform: one operation, its request text and the account's token.
class Transport {
public:
    virtual ~Transport() = default;
    virtual Exchange send(const std::string& operation, const std::string& body, const std::string& token) = 0;
};

} // namespace tunekit
