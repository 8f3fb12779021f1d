/*
 * Keeps logged messages in a vector guarded by one mutex, so threads may log while a test reads.
 * Writers append and then wake the waiters; readers copy, count or search under the same lock.
 */
#include "support/RecordingLogSink.h"

#include <algorithm>
#include <cstddef>

RecordingLogSink& RecordingLogSink::operator<<(const std::string& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(message);
    }
    // Notified after the lock is released, so a woken waiter does not block on it straight away.
    m_changed.notify_all();
    return *this;
}

std::vector<std::string> RecordingLogSink::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

size_t RecordingLogSink::count(const std::string& fragment) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_messages.begin(), m_messages.end(), [&](const std::string& m) {
        return m.find(fragment) != std::string::npos;
    }));
}

bool RecordingLogSink::contains(const std::string& fragment) const
{
    // count() takes the lock; taking it here as well would deadlock, as std::mutex is not
    // recursive.
    return count(fragment) > 0;
}

bool RecordingLogSink::waitFor(const std::string& fragment, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only the lines added since the last look are read again: a burst of
    // thousands of lines costs one pass, and the writers are not held up.
    size_t scanned = 0;
    // The predicate runs once before any sleep, so a message that came earlier counts too.
    return m_changed.wait_for(lock, timeout, [&] {
        if (scanned > m_messages.size())
            scanned = 0; // cleared meanwhile
        const auto from = m_messages.begin() + static_cast<std::ptrdiff_t>(scanned);
        scanned = m_messages.size();
        return std::any_of(from, m_messages.end(),
                           [&](const std::string& m) { return m.find(fragment) != std::string::npos; });
    });
}

void RecordingLogSink::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
}
