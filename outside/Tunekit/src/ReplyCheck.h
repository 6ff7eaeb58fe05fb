#pragma once

#include <string>

namespace tunekit {

/// true with the reply in `out` when it is a JSON object that reports no error; otherwise
/// false with a text for the user: the platform's errmsg, or what went wrong.
bool acceptReply(const std::string& reply, std::string& out);

} // namespace tunekit
