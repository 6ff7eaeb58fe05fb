#pragma once

#include <string>

namespace zr::platform {

/// An http:// or https:// address, in any letter case.
bool isWebAddress(const std::string& address);
/// The file: URL of an absolute path, with every byte outside letters, digits and "/-_.~"
/// percent-encoded.
std::string fileUrl(const std::string& path);

} // namespace zr::platform
