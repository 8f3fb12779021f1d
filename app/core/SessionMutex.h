#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

// Keeps login attempts one at a time. Unlike a plain mutex, a wait for it can
// be given up from another thread: the waiter says what cancels it, and
// whoever cancels calls wakeWaiters(), so no waiter polls.
class SessionMutex
{
public:
    SessionMutex() = default;
    SessionMutex(const SessionMutex&) = delete;
    SessionMutex& operator=(const SessionMutex&) = delete;

    void lock();
    bool tryLock();
    // Waits until the mutex is free and takes it (true), or until cancelled()
    // returns true (false). cancelled() is asked before the first wait, at
    // each unlock() and at each wakeWaiters(); it must not call back into this
    // mutex.
    bool lock(const std::function<bool()>& cancelled);
    void unlock();
    // Every waiter asks its cancelled() again.
    void wakeWaiters();
    // How many callers of lock() are blocked waiting for the mutex now; one
    // that takes it or gives up at once is never seen.
    int waitingCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_waiting = 0;
};
