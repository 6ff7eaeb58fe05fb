#pragma once

#include <string>

namespace zr {

/// Meta text of a source: compact JSON of our own, for example
/// {"format":"mov,mp4,m4a,3gp,3g2,mj2","duration":2000,"seekable":true,
///  "video":[{"index":0,"codec":"h264","width":160,"height":120,"fps":25}],
///  "audio":[{"index":1,"codec":"aac","sample_rate":44100,"channels":2}]}
/// Duration in milliseconds. Only streams that decode are listed.
class ZrParser final {
public:
    /// Throws std::exception with a text (never the URL's query) when the source is refused,
    /// cannot be opened, or no stream decodes. Any thread.
    static std::string read_meta_ex(const char* url);
    /// As read_meta_ex, but empty instead of throwing: empty means not playable.
    static std::string read_meta(const char* url);
};

} // namespace zr
