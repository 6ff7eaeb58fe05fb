#pragma once

#include <string>

namespace zr::detail {

/// ZrParser::read_meta_ex: the meta text of a source, or a std::exception with a text that never
/// carries the URL's query.
std::string readMeta(const char* url);

} // namespace zr::detail
