#include "protocol/connector/ThreadQueue.h"

#include "platform/CrashSignals.h"
#include "platform/HeapTrim.h"
#include "protocol/connector/Frame.h"
#include "protocol/xml/LogLine.h"

#include <exception>

ThreadQueue::ThreadQueue(Dispatch dispatch, size_t maxItems, size_t maxBytes, platform::HeapTrimWatermark::Trim trim)
    : m_dispatch(std::move(dispatch))
    , m_bound(StoreLimits{maxItems, maxBytes})
    , m_watermark(platform::HeapTrimWatermark::DefaultThreshold, std::move(trim))
{
    m_thread = std::thread([this] { run(); });
    m_threadId = m_thread.get_id();
}

ThreadQueue::~ThreadQueue()
{
    LogLine(1) << "~ThreadQueue started";
    stop();
    if (m_thread.joinable())
        m_thread.join();
    LogLine(1) << "~ThreadQueue finished";
}

void ThreadQueue::release(std::deque<Item>& items)
{
    size_t bytes = 0;
    for (const Item& item : items)
        bytes += item.frame.capacity();
    std::deque<Item>().swap(items);
    if (bytes >= Frame::LargeSize)
        platform::HeapTrim::release();
}

bool ThreadQueue::push(Item item)
{
    bool wasEmpty = false;
    bool dropped = false;
    bool firstDropped = false;
    bool failsRequest = false;
    bool overItems = false;
    int invokeId = 0;
    std::string droppedFrame;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stop)
            return false;
        if (!m_bound.fits(item.frame.size())) {
            dropped = true;
            firstDropped = m_bound.overflowed();
            overItems = m_bound.entries() >= m_bound.limits().entries;
            invokeId = ReadInvokeId(item.frame);
            failsRequest = !item.info.callback.empty();
            // Freed outside the lock.
            droppedFrame.swap(item.frame);
        }
        if (!dropped || failsRequest) {
            wasEmpty = m_items.empty() && !m_busy;
            m_bound.added(item.frame.size());
            m_watermark.holding(m_bound.bytes());
            m_items.push_back(std::move(item));
        }
    }
    if (firstDropped || failsRequest) {
        // Logged outside the lock: the sink may be slow.
        LogLine line(2);
        line << "Dispatch queue full (";
        if (overItems)
            line << m_bound.limits().entries << " frames";
        else
            line << m_bound.limits().bytes << " bytes";
        line << "), frame dropped: invokeId=" << invokeId << (failsRequest ? ", its request fails" : "");
        if (firstDropped)
            line << "; until it is back under half, frames are dropped without a line";
    }
    ReleaseFrame(droppedFrame);
    // The thread drains the queue before it sleeps again, so only a push to
    // an idle thread needs to wake it.
    if (wasEmpty)
        m_changed.notify_one();
    return !dropped;
}

void ThreadQueue::logFloodEnd(size_t lost)
{
    if (lost > 0)
        LogLine(2) << "Dispatch queue back under half: " << lost << " frames dropped while it was full";
}

size_t ThreadQueue::endFlood()
{
    const size_t lost = m_bound.lost();
    m_bound.clear();
    // What the queue held is freed by release(), which gives it back itself.
    m_watermark.emptied();
    return lost;
}

void ThreadQueue::stop()
{
    std::deque<Item> dropped;
    size_t lost = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        dropped.swap(m_items);
        lost = endFlood();
    }
    m_changed.notify_all();
    logFloodEnd(lost);
    release(dropped);
}

void ThreadQueue::finishWith(std::deque<Item> last)
{
    size_t failed = 0;
    size_t dropped = 0;
    size_t lost = 0;
    {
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
        lost = endFlood();
        m_draining = true;
    }
    m_changed.notify_all();
    logFloodEnd(lost);
    LogLine(1) << "Dispatch queue finishing: " << failed << " queued answers fail, " << dropped
               << " queued frames dropped";
    release(last);
    if (m_thread.joinable())
        m_thread.join();
}

size_t ThreadQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size();
}

size_t ThreadQueue::bytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bound.bytes();
}

void ThreadQueue::run()
{
    platform::CrashSignals::prepareThread();
    LogLine(1) << "ThreadQueue thread started _this=" << this;
    for (;;) {
        Item item;
        bool trim = false;
        size_t lost = 0;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_busy = false;
            // The frame handled last is freed by now: after a burst of
            // frames, each too small to be given back on its own, the heap
            // goes back once the queue has drained.
            trim = m_items.empty() && m_watermark.emptied();
            if (!trim) {
                m_changed.wait(lock, [&] { return m_stop || m_draining || !m_items.empty(); });
                if (m_stop || (m_draining && m_items.empty()))
                    break;
                item = std::move(m_items.front());
                m_items.pop_front();
                lost = m_bound.removed(item.frame.size());
                m_busy = true;
            }
        }
        if (trim) {
            m_watermark.trim();
            continue;
        }
        // Nothing the server sends may end the process: a failure, an
        // allocation's too, drops the frame and the thread goes on (even when
        // there is no memory left for the log line).
        try {
            try {
                logFloodEnd(lost);
                m_dispatch(item);
            } catch (const std::exception& error) {
                LogLine(3) << "Dispatch failed, frame dropped: " << error.what();
            } catch (...) {
                LogLine(3) << "Dispatch failed, frame dropped: unknown exception";
            }
        } catch (...) {
        }
        ReleaseFrame(item.frame);
    }
    LogLine(1) << "ThreadQueue thread finished";
}
