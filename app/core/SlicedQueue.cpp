/*
 * Runs closures pushed from any thread in time-limited passes of the event loop. m_passQueued,
 * guarded by m_lock like the queue, keeps at most one pass pending or running: push() posts the
 * first, and runSlice() posts its successor or clears the flag.
 */
#include "app/core/SlicedQueue.h"

#include "Shared/Util/GuiThread.h"

#include <utility>

SlicedQueue::SlicedQueue(std::chrono::milliseconds slice, QObject* parent)
    : QObject(parent)
    , m_slice(slice)
{}

SlicedQueue::~SlicedQueue()
{
    stop();
}

void SlicedQueue::push(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped)
            return;
        m_waiting.push_back(std::move(work));
        if (m_passQueued)
            return;
        m_passQueued = true;
    }
    // Dropped with this object.
    GuiThread::post(this, [this] { runSlice(); });
}

size_t SlicedQueue::stop()
{
    // Declared before the lock, so the dropped closures are destroyed after its release and may
    // call back here.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
        dropped.swap(m_waiting);
    }
    return dropped.size();
}

size_t SlicedQueue::passes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_passes;
}

void SlicedQueue::runSlice()
{
    const auto end = std::chrono::steady_clock::now() + m_slice;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_passes;
    }
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_waiting.empty() || m_stopped) {
                // Cleared under the hold that found nothing to run, so the next push() posts a new
                // pass.
                m_passQueued = false;
                return;
            }
            work = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        work();
        // Checked after the work, so a 10 ms slice with 4 ms pieces runs three and ends near 12
        // ms.
        if (std::chrono::steady_clock::now() >= end)
            break;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_waiting.empty() || m_stopped) {
            m_passQueued = false;
            return;
        }
    }
    // Behind the input, timers and signals that came meanwhile.
    GuiThread::post(this, [this] { runSlice(); });
}
