#pragma once

#include <QObject>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

// Work that library threads hand to the GUI thread, run there in slices: one
// pass of the event loop runs what waits for at most a slice's time, then
// queues the next pass behind what the loop has to do meanwhile. So during a
// burst of thousands of events the tray's menu opens, Exit and a termination
// signal are taken at once, and timers run. Work runs in the order it came.
// The callers bound what waits (PendingGuiEvents). Lives on the GUI thread.
class SlicedQueue : public QObject
{
public:
    explicit SlicedQueue(std::chrono::milliseconds slice, QObject* parent = nullptr);
    ~SlicedQueue() override;

    SlicedQueue(const SlicedQueue&) = delete;
    SlicedQueue& operator=(const SlicedQueue&) = delete;

    // Any thread: work runs on this object's thread after what came before.
    void push(std::function<void()> work);
    // No work runs any more, and what waits is dropped; returns how much.
    size_t stop();
    // Passes of the event loop that ran work.
    size_t passes() const;

private:
    void runSlice();

    const std::chrono::milliseconds m_slice;
    mutable std::mutex m_lock;
    std::deque<std::function<void()>> m_waiting;
    bool m_passQueued = false;
    bool m_stopped = false;
    size_t m_passes = 0;
};
