#pragma once

#include <cstddef>

namespace zr {

class RenderImpl;
class AudioImpl;

/// The callback table handed to ZrPlayer::play_old: twelve pointer-sized words in their fixed
/// order. Null words are skipped by the engine. The engine keeps its own copy and passes a
/// pointer to that copy as the CtrlFunc* argument.
struct CtrlFunc {
    /// Word 0, GUI thread (inside play_old).
    RenderImpl* (*create_render)(CtrlFunc* table) = nullptr;
    /// Word 1, GUI thread (inside destroyLater).
    void (*destroy_render)(CtrlFunc* table, RenderImpl* render) = nullptr;
    /// Word 2, engine thread.
    AudioImpl* (*create_audio)() = nullptr;
    /// Word 3, engine thread (the engine's reaper, after the output was closed).
    void (*destroy_audio)(CtrlFunc* table, AudioImpl* audio) = nullptr;
    /// Word 4, engine thread: position and duration in milliseconds.
    void (*on_progress)(CtrlFunc* table, long long position, long long duration) = nullptr;
    /// Word 5: unused.
    void* reserved5 = nullptr;
    /// Word 6: the program's user pointer, read through the table pointer.
    void* user = nullptr;
    /// Word 7, engine thread: 1 ended, 17 cannot open or decode (this call may block for long).
    void (*on_state)(void* user, int state, int code, const char* text) = nullptr;
    /// Word 8, engine thread: quality in percent of frames shown, frames per second, kbit/s read.
    void (*on_stats)(void* user, int quality, int code, double fps, double kbps) = nullptr;
    /// Word 9: first argument of on_state and on_stats.
    void* state_user = nullptr;
    /// Words 10 and 11: unused.
    void* reserved10 = nullptr;
    void* reserved11 = nullptr;
};

static_assert(sizeof(void (*)()) == sizeof(void*), "function pointers are pointer-sized");
static_assert(sizeof(CtrlFunc) == 12 * sizeof(void*), "twelve pointer-sized words");
static_assert(offsetof(CtrlFunc, on_progress) == 4 * sizeof(void*), "word 4");
static_assert(offsetof(CtrlFunc, user) == 6 * sizeof(void*), "word 6");
static_assert(offsetof(CtrlFunc, on_state) == 7 * sizeof(void*), "word 7");
static_assert(offsetof(CtrlFunc, state_user) == 9 * sizeof(void*), "word 9");

} // namespace zr
