#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zr::detail {

/// Keeps callbacks into the program from running after destroyLater: every call enters the gate
/// first; close() shuts it and waits (bounded) for the calls in flight. A call that may block
/// for long (on_state 17, which waits for the user) is entered as "long" and not waited for.
class CallbackGate final {
public:
    class Pass final {
    public:
        Pass(CallbackGate* gate, bool counted) : m_gate(gate), m_counted(counted) {}
        Pass(Pass&& other) noexcept : m_gate(other.m_gate), m_counted(other.m_counted) { other.m_gate = nullptr; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        ~Pass()
        {
            if (m_gate && m_counted)
                m_gate->leave();
        }
        explicit operator bool() const { return m_gate != nullptr; }

    private:
        CallbackGate* m_gate;
        bool m_counted;
    };

    /// A pass while the gate is open; an empty pass once it is closed.
    Pass enter();
    Pass enterLong();
    /// Closes the gate and waits up to `limit` for the passes in flight. False on timeout.
    bool close(std::chrono::milliseconds limit);
    bool isOpen() const;

private:
    void leave();

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_closed = false;
    int m_inFlight = 0;
};

} // namespace zr::detail
