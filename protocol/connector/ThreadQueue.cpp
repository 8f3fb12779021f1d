/*
 * Passes frames from the reading thread to one dispatch thread through a deque guarded by m_lock.
 * The reader asks admits() and then calls push(); run() pops one item at a time and dispatches it
 * with the lock released, so handlers may take long without blocking the reader. Refusal begins at
 * the full bounds and ends at half of them, which keeps reading from switching on and off with
 * each frame. The thread ends either through stop(), which abandons the queue, or through
 * finishWith(), which lets the remaining items run first.
 */
#include "protocol/connector/ThreadQueue.h"

#include "platform/CrashSignals.h"
#include "platform/HeapTrim.h"
#include "protocol/connector/Frame.h"
#include "protocol/xml/LogLine.h"

#include <algorithm>
#include <exception>

ThreadQueue::ThreadQueue(Dispatch dispatch, size_t maxItems, size_t maxBytes, platform::HeapTrimWatermark::Trim trim,
                         RoomAgain roomAgain)
    : m_dispatch(std::move(dispatch))
    , m_bound(StoreLimits{maxItems, maxBytes})
    , m_watermark(platform::HeapTrimWatermark::DefaultThreshold, std::move(trim))
    , m_roomAgain(std::move(roomAgain))
{
    // Started in the body, when all members are initialized, because run() uses them at once.
    m_thread = std::thread([this] { run(); });
    m_threadId = m_thread.get_id();
}

ThreadQueue::~ThreadQueue()
{
    LogLine(1) << "~ThreadQueue started";
    stop();
    // Not joinable when finishWith() has already joined it.
    if (m_thread.joinable())
        m_thread.join();
    LogLine(1) << "~ThreadQueue finished";
}

void ThreadQueue::release(std::deque<Item>& items)
{
    size_t bytes = 0;
    // Capacity, not size, measures the memory the string holds.
    for (const Item& item : items)
        bytes += item.frame.capacity();
    // Swapping with a temporary frees the deque's own storage as well, which clear() need not do.
    std::deque<Item>().swap(items);
    if (bytes >= Frame::LargeSize)
        platform::HeapTrim::release();
}

bool ThreadQueue::admits(size_t frameBytes)
{
    bool first = false;
    bool overItems = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Comes before the bounds check, so even a frame larger than the byte bound gets through
        // when nothing is waiting.
        if (m_bound.entries() == 0)
            return true;
        if (m_refusing)
            return false;
        if (m_bound.fits(frameBytes))
            return true;
        m_refusing = true;
        // Only the first refusal since the queue was last empty logs. If refusing starts three
        // times before that, there is one line here and logFloodEnd() reports 3.
        first = m_holds++ == 0;
        overItems = m_bound.entries() >= m_bound.limits().entries;
    }
    if (first) {
        // Logged outside the lock: the sink may be slow.
        LogLine line(2);
        line << "Dispatch queue full (";
        if (overItems)
            line << m_bound.limits().entries << " frames";
        else
            line << m_bound.limits().bytes << " bytes";
        line << "): reading from the server waits until it is back under half";
    }
    return false;
}

bool ThreadQueue::push(Item item)
{
    bool wasEmpty = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stop)
            return false;
        // Read before the item goes in. A busy thread checks the queue again under the lock before
        // it waits, so it needs no wake-up.
        wasEmpty = m_items.empty() && !m_busy;
        // Must precede the move below, which takes the frame and its size away.
        m_bound.added(item.frame.size());
        m_highWater.entries = std::max(m_highWater.entries, m_bound.entries());
        m_highWater.bytes = std::max(m_highWater.bytes, m_bound.bytes());
        m_watermark.holding(m_bound.bytes());
        m_items.push_back(std::move(item));
    }
    // The thread drains the queue before it sleeps again, so only a push to
    // an idle thread needs to wake it.
    if (wasEmpty)
        m_changed.notify_one();
    return true;
}

void ThreadQueue::logFloodEnd(size_t holds)
{
    if (holds > 0)
        LogLine(2) << "Dispatch queue empty again: reading from the server waited " << holds
                   << " times for it, no frame dropped";
}

// The caller holds m_lock. The count is saved before the reset so that it can be logged once the
// lock is released.
size_t ThreadQueue::endFlood()
{
    const size_t holds = m_holds;
    m_holds = 0;
    m_refusing = false;
    m_bound.clear();
    // What the queue held is freed by release(), which gives it back itself.
    m_watermark.emptied();
    return holds;
}

void ThreadQueue::stop()
{
    std::deque<Item> dropped;
    size_t holds = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock, so the thread cannot check its wait condition, miss the change and
        // then sleep through the notification.
        m_stop = true;
        dropped.swap(m_items);
        holds = endFlood();
    }
    m_changed.notify_all();
    if (!dropped.empty() || holds > 0) {
        LogLine line(holds > 0 ? 2 : 1);
        line << "Dispatch queue stopped: " << dropped.size() << " queued frames left unhandled";
        if (holds > 0)
            line << ", reading from the server had waited " << holds << " times for it";
    }
    // Freed last and unlocked, since destroying many frames can take a while.
    release(dropped);
}

void ThreadQueue::finishWith(std::deque<Item> last)
{
    size_t failed = 0;
    size_t dropped = 0;
    size_t holds = 0;
    {
        // Rebuilds the queue in one locked step, so the thread sees either the old queue or the
        // finished one. With an event, an answer and an event queued and one item in last, the
        // answer runs without its frame and then last: failed is 1, dropped is 2.
        std::lock_guard<std::mutex> lock(m_lock);
        std::deque<Item> kept;
        for (Item& item : m_items) {
            if (item.info.callback.empty()) {
                ++dropped;
                continue;
            }
            ++failed;
            Item withoutFrame;
            withoutFrame.info = std::move(item.info);
            kept.push_back(std::move(withoutFrame));
        }
        for (Item& item : last)
            kept.push_back(std::move(item));
        // last now holds the old items, freed outside the lock.
        last.swap(m_items);
        m_items.swap(kept);
        holds = endFlood();
        // Unlike m_stop, this lets run() work through what is queued before it ends.
        m_draining = true;
    }
    m_changed.notify_all();
    {
        LogLine line(holds > 0 ? 2 : 1);
        line << "Dispatch queue finishing: " << failed << " queued answers fail, " << dropped
             << " queued frames dropped";
        if (holds > 0)
            line << ", reading from the server had waited " << holds << " times for it";
    }
    release(last);
    if (m_thread.joinable())
        m_thread.join();
}

size_t ThreadQueue::size() const
{
    // The item being dispatched has already been popped and is not counted.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size();
}

size_t ThreadQueue::bytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bound.bytes();
}

StoreLimits ThreadQueue::highWater() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_highWater;
}

void ThreadQueue::run()
{
    platform::CrashSignals::prepareThread();
    LogLine(1) << "ThreadQueue thread started _this=" << this;
    for (;;) {
        Item item;
        bool trim = false;
        bool roomAgain = false;
        size_t holds = 0;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // Cleared under the same lock that guards the wait, so a push sees the thread as idle
            // only when it may need waking.
            m_busy = false;
            // The frame handled last is freed by now: after a burst of
            // frames, each too small to be given back on its own, the heap
            // goes back once the queue has drained.
            trim = m_items.empty() && m_watermark.emptied();
            if (!trim) {
                // The condition is tested before sleeping and after each wake-up, which covers
                // items pushed during the last dispatch and spurious wake-ups.
                m_changed.wait(lock, [&] { return m_stop || m_draining || !m_items.empty(); });
                // A stop wins over queued items; draining ends the loop only when none are left.
                if (m_stop || (m_draining && m_items.empty()))
                    break;
                item = std::move(m_items.front());
                m_items.pop_front();
                m_bound.removed(item.frame.size());
                const StoreLimits& limits = m_bound.limits();
                // Both counts must be down to half: with the default bounds, at most 5000 frames
                // and at most 32 MiB.
                if (m_refusing && m_bound.entries() <= limits.entries / 2 && m_bound.bytes() <= limits.bytes / 2) {
                    m_refusing = false;
                    roomAgain = true;
                }
                if (m_items.empty()) {
                    // Collected when the last waiting item is popped, so the line is logged just
                    // before that item is dispatched.
                    holds = m_holds;
                    m_holds = 0;
                }
                m_busy = true;
            }
        }
        if (trim) {
            // Runs without the lock, so pushes go on meanwhile; the loop then starts over and
            // looks at the queue again.
            m_watermark.trim();
            continue;
        }
        // Nothing the server sends may end the process: a failure, an
        // allocation's too, drops the frame and the thread goes on (even when
        // there is no memory left for the log line).
        try {
            try {
                // Called before the dispatch, so that reading resumes without waiting for this
                // item's handler.
                if (roomAgain && m_roomAgain)
                    m_roomAgain();
                logFloodEnd(holds);
                m_dispatch(item);
            } catch (const std::exception& error) {
                LogLine(3) << "Dispatch failed, frame dropped: " << error.what();
            } catch (...) {
                LogLine(3) << "Dispatch failed, frame dropped: unknown exception";
            }
        } catch (...) {
        }
        // Reached whether the handler returned or threw, and before the next round decides on
        // trimming.
        ReleaseFrame(item.frame);
    }
    LogLine(1) << "ThreadQueue thread finished";
}
