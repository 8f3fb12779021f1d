#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Counts what reached a handler on another thread, so that a benchmark waits
// for it without polling (at most ten seconds unless told: a lost frame ends
// the wait).
class Arrivals
{
public:
    explicit Arrivals(std::chrono::seconds bound = std::chrono::seconds(10))
        : m_bound(bound)
    {}
    void arrived()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    bool waitFor(long count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, m_bound, [&] { return m_count >= count; });
    }

private:
    const std::chrono::seconds m_bound;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_count = 0;
};
