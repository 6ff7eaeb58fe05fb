#pragma once

namespace zr {

class VideoFrame;

/// The program's video output. Created and destroyed on the GUI thread through the callback
/// table; every operation below is called on an engine thread. The virtual order is fixed.
class RenderImpl {
public:
    virtual ~RenderImpl() = default;
    virtual void prepare() = 0;
    /// One frame, valid during the call only; `plane` is 0 (pass it on to VideoFrame::lock).
    virtual int draw_frame(VideoFrame* frame, int plane) = 0;
    virtual void release() = 0;
    virtual void set_viewport(int x, int y, int width, int height) = 0;
    virtual void present() = 0;
    virtual void clear() = 0;
};

} // namespace zr
