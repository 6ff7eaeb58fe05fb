#include "video/NalReferences.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>

namespace zr::detail {

namespace {

/// Takes a packet's NAL unit headers one by one: the packet is unreferenced when it holds picture
/// slices and none of them is referenced.
class Verdict final {
public:
    /// False as soon as the packet is known not to be unreferenced.
    bool take(uint8_t header)
    {
        const int type = header & 0x1f;
        const bool slice = type >= 1 && type <= 5; // slices, partitions, IDR slices
        const bool damaged = header & 0x80;         // forbidden_zero_bit
        if (damaged || (slice && (header & 0x60)))  // nal_ref_idc
            return false;
        m_slices = m_slices || slice;
        return true;
    }
    bool unreferenced() const { return m_slices; }

private:
    bool m_slices = false;
};

bool lengthPrefixedUnreferenced(const uint8_t* data, std::size_t size, std::size_t lengthSize)
{
    Verdict verdict;
    std::size_t at = 0;
    while (at < size) {
        if (size - at <= lengthSize)
            return false;
        std::size_t length = 0;
        for (std::size_t i = 0; i < lengthSize; ++i)
            length = length << 8 | data[at + i];
        at += lengthSize;
        if (length == 0 || length > size - at || !verdict.take(data[at]))
            return false;
        at += length;
    }
    return verdict.unreferenced();
}

bool startCodeUnreferenced(const uint8_t* data, std::size_t size)
{
    Verdict verdict;
    for (std::size_t at = 0; at + 3 < size; ++at)
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1 && !verdict.take(data[at + 3]))
            return false;
    return verdict.unreferenced();
}

} // namespace

NalReferences::NalReferences(const AVCodecParameters* codec) : m_h264(codec->codec_id == AV_CODEC_ID_H264)
{
    // MP4 and Matroska carry an avcC record and length-prefixed units; MPEG-TS carries start codes.
    if (codec->extradata_size >= 5 && codec->extradata[0] == 1)
        m_lengthSize = (codec->extradata[4] & 3) + 1;
}

bool NalReferences::unreferenced(const AVPacket& packet) const
{
    if (!m_h264 || !packet.data || packet.size <= 0)
        return false;
    const auto size = static_cast<std::size_t>(packet.size);
    return m_lengthSize ? lengthPrefixedUnreferenced(packet.data, size, m_lengthSize)
                        : startCodeUnreferenced(packet.data, size);
}

} // namespace zr::detail
