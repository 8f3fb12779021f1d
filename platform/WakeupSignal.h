#pragma once

#include <chrono>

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
    // Waits until signalled or timeout has passed (a negative one: until
    // signalled); true when signalled. Leaves the signal for clear().
    bool wait(std::chrono::milliseconds timeout) const;
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace platform
