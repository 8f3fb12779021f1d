#pragma once

#include "platform/HeapTrimWatermark.h"
#include "protocol/events/StoreBound.h"

#include <QString>

#include <mutex>

// Counts the events of one kind that library threads queued to the GUI thread
// and refuses one more past its limits: a GUI thread that stops for a while
// must not let a burst of events grow its queue without end. A refusal is
// logged once per flood, and the flood's count once the queue is back under
// half. Once a queue that held many bytes has drained, the heap is given back
// (platform::HeapTrimWatermark): the events are freed one by one, each too
// small to be given back on its own. The GUI thread counts an event out after
// its handler, and hands the trim to a thread of its own (the trim given).
class PendingGuiEvents
{
public:
    // kind names the events in the log line ("call events"). trim: see
    // HeapTrimWatermark; tests observe it.
    PendingGuiEvents(const char* kind, StoreLimits limits,
                     platform::HeapTrimWatermark::Trim trim = platform::HeapTrimWatermark::Trim());

    // True when an event of bytes may be queued, and counts it; otherwise
    // false, and the first refusal of a flood logs event and subject.
    bool admit(const char* event, const QString& subject, size_t bytes);
    // A queued event of bytes has been handled; trims when it was the last
    // of a queue that held many bytes.
    void done(size_t bytes);
    size_t pending() const;
    size_t bytes() const;
    const StoreLimits& limits() const { return m_bound.limits(); }

private:
    const char* m_kind;
    mutable std::mutex m_lock;
    StoreBound m_bound;
    platform::HeapTrimWatermark m_watermark;
};
