#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Orders the settings writes against the exit. Writes take turns, each one
// whole between begin() and end(). Once the exit has begun the gate is
// closed: a write that would begin then is refused, and the exit waits, up to
// its bound, for the one in progress to reach the file.
//
// A plain mutex and condition variable: ThreadSanitizer sees both.
class SettingsWriteGate
{
public:
    // The one gate of the process's settings store.
    static SettingsWriteGate& instance();

    // Waits for the write in progress, if any, to end; false once closed.
    bool begin();
    void end();

    // No write begins from now on.
    void close();
    // Waits up to timeout for the write in progress, if any, to end; true
    // when none runs.
    bool waitIdle(std::chrono::milliseconds timeout);
    // Writes may begin again: the process was not ended (a test's exit).
    void reopen();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_writing = false;
    bool m_closed = false;
};
