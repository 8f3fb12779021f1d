#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

// Collects what other threads post, in arrival order; a test waits for a
// count, every wait bounded, instead of sleeping.
template <typename T> class Mailbox
{
public:
    void put(const T& value)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_values.push_back(value);
        }
        m_changed.notify_all();
    }
    bool waitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_values.size() >= count; });
    }
    std::vector<T> values() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<T> m_values;
};
