/*
 * Reads meta text through the loaded core: read_meta_ex throws when the core or the source fails,
 * and read_meta returns an empty string instead.
 */
#include "ZrParser.h"

#include "player/Core.h"

#include <stdexcept>

namespace zr {

std::string ZrParser::read_meta_ex(const char* url)
{
    std::string error;
    const detail::Core* core = detail::loadedCore(&error);
    if (!core)
        throw std::runtime_error(error);
    return core->readMeta(url);
}

std::string ZrParser::read_meta(const char* url)
{
    try {
        return read_meta_ex(url);
    } catch (const std::exception&) {
        return std::string();
    }
}

} // namespace zr
