#pragma once

namespace zr::detail {

/// One play as ZrPlayer drives it. The engine's decoding half implements it; ZrPlayer reaches it
/// through this interface only, so that it needs none of that half's libraries.
class Playback {
public:
    virtual ~Playback() = default;

    virtual void release() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual bool paused() const = 0;
    virtual void seekToFraction(double fraction) = 0;
    virtual void seekBy(double seconds) = 0;
    virtual void setRate(int percent) = 0;
};

} // namespace zr::detail
