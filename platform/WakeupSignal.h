#pragma once

namespace platform {

// A kernel object that another thread can make readable, so that a thread
// sleeping in poll() wakes at once (an eventfd). Safe to signal from any
// thread; cleared only by the thread that waits on it.
class WakeupSignal
{
public:
    WakeupSignal();
    ~WakeupSignal();
    WakeupSignal(const WakeupSignal&) = delete;
    WakeupSignal& operator=(const WakeupSignal&) = delete;

    bool isValid() const { return m_fd >= 0; }
    // Makes the descriptor readable until the next clear().
    void signal();
    // Consumes every signal given so far.
    void clear();
    // Waits at most timeoutMs for a signal, without consuming it; true when
    // one is given.
    bool wait(int timeoutMs) const;
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace platform
