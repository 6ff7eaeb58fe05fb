#pragma once

namespace zr {

struct AudioSpec;

/// The program's sound output. Created, opened, started, closed and destroyed on engine
/// threads. The virtual order is fixed.
class AudioImpl {
public:
    virtual ~AudioImpl() = default;
    /// Opens the device; fills `obtained` with the format really used (the engine adapts to its
    /// channels, freq and size). 0: open; any other value: no sound (the engine then runs on a
    /// steady clock).
    virtual int open(const AudioSpec* wanted, AudioSpec* obtained) = 0;
    /// The engine calls start(0) once after a successful open; the output then pulls.
    virtual void start(int pause) = 0;
    virtual int close() = 0;
    virtual void stop() = 0;
};

} // namespace zr
