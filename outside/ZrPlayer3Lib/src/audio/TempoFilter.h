#pragma once

#include <cstdint>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

namespace zr::detail {

/// Speed with the pitch kept: libavfilter's atempo on interleaved 16-bit sound.
class TempoFilter final {
public:
    TempoFilter() = default;
    ~TempoFilter();
    TempoFilter(const TempoFilter&) = delete;
    TempoFilter& operator=(const TempoFilter&) = delete;

    bool open(double tempo, int channels, int rate);
    void close();
    bool isOpen() const { return m_graph != nullptr; }
    double tempo() const { return m_tempo; }

    /// Feeds `frames` sample frames (null: the end) and appends what comes out to `out`.
    bool process(const int16_t* samples, int frames, std::vector<int16_t>* out);

private:
    void drain(std::vector<int16_t>* out);

    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    AVFrame* m_frame = nullptr;
    double m_tempo = 1.0;
    int m_channels = 2;
    int m_rate = 44100;
    long long m_pts = 0;
};

} // namespace zr::detail
