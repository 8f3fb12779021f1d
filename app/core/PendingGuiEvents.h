#pragma once

#include "protocol/events/StoreBound.h"

#include <QString>

#include <mutex>

// Counts the events of one kind that library threads queued to the GUI thread
// and refuses one more past its limits: a GUI thread that stops for a while
// must not let a burst of events grow its queue without end. A refusal is
// logged once per flood.
class PendingGuiEvents
{
public:
    // kind names the events in the log line ("call events").
    PendingGuiEvents(const char* kind, StoreLimits limits);

    // True when an event of bytes may be queued, and counts it; otherwise
    // false, and the first refusal of a flood logs event and subject.
    bool admit(const char* event, const QString& subject, size_t bytes);
    // A queued event of bytes has reached the GUI thread.
    void done(size_t bytes);
    size_t pending() const;
    size_t bytes() const;
    const StoreLimits& limits() const { return m_bound.limits(); }

private:
    const char* m_kind;
    mutable std::mutex m_lock;
    StoreBound m_bound;
};
