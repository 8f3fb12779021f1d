#pragma once

#include <QString>

#include <atomic>

// Counts the call events queued to the GUI thread and refuses one more once
// MaxPending wait there: a GUI thread that stops for a while must not let a
// burst of events grow the queue without limit.
class PendingCallEvents
{
public:
    static constexpr int MaxPending = 10000;

    // True when the event may be queued, and counts it; otherwise logs that
    // the event of callId is dropped.
    bool admit(const char* event, const QString& callId);
    // The queued event has reached the GUI thread.
    void done() { m_pending.fetch_sub(1, std::memory_order_relaxed); }
    int pending() const { return m_pending.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_pending{0};
};
