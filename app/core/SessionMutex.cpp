#include "app/core/SessionMutex.h"

void SessionMutex::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    // Counted and uncounted under one hold of m_mutex unless the wait blocks.
    ++m_waiting;
    m_changed.wait(guard, [this] { return !m_held; });
    --m_waiting;
    m_held = true;
}

bool SessionMutex::tryLock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_held)
        return false;
    m_held = true;
    return true;
}

bool SessionMutex::lock(const std::function<bool()>& cancelled)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    bool gaveUp = false;
    ++m_waiting;
    m_changed.wait(guard, [&] {
        gaveUp = cancelled();
        return gaveUp || !m_held;
    });
    --m_waiting;
    if (gaveUp)
        return false;
    m_held = true;
    return true;
}

void SessionMutex::unlock()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_held = false;
    }
    m_changed.notify_all();
}

void SessionMutex::wakeWaiters()
{
    // Taken and released so that a waiter between its check and its wait
    // cannot miss the call.
    {
        std::lock_guard<std::mutex> guard(m_mutex);
    }
    m_changed.notify_all();
}

int SessionMutex::waitingCount() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_waiting;
}
