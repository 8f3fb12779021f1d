#include "Shared/Util/SettingsWriteGate.h"

SettingsWriteGate& SettingsWriteGate::instance()
{
    // Never destroyed: a write may come from any thread until the process ends.
    static SettingsWriteGate* const gate = new SettingsWriteGate;
    return *gate;
}

bool SettingsWriteGate::begin()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Another write lasts as long as its file takes, which the store bounds.
    m_changed.wait(lock, [this] { return !m_writing || m_closed; });
    if (m_closed)
        return false;
    m_writing = true;
    return true;
}

void SettingsWriteGate::end()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writing = false;
    }
    m_changed.notify_all();
}

void SettingsWriteGate::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

bool SettingsWriteGate::waitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return !m_writing; });
}

void SettingsWriteGate::reopen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = false;
}
