#pragma once

#include <cstddef>

struct AVCodecParameters;
struct AVPacket;

namespace zr::detail {

/// Tells from an H.264 packet's NAL unit headers alone, without decoding it, whether it holds only
/// pictures that no other picture refers to (nal_ref_idc 0). Such a packet before the seek target
/// need not reach the decoder at all, so it takes up none of the decoder's frame threads. For
/// other codecs it never knows; their decoder leaves such pictures out itself (skip_frame).
class NalReferences final {
public:
    explicit NalReferences(const AVCodecParameters* codec);

    bool unreferenced(const AVPacket& packet) const;

private:
    bool m_h264;
    std::size_t m_lengthSize = 0; ///< bytes before each NAL unit (avcC); 0: start codes (Annex B)
};

} // namespace zr::detail
