#include "protocol/connector/ThreadQueue.h"

#include "platform/CrashSignals.h"
#include "protocol/connector/Frame.h"
#include "protocol/xml/LogLine.h"

#include <exception>

ThreadQueue::ThreadQueue(Dispatch dispatch, size_t maxItems)
    : m_dispatch(std::move(dispatch))
    , m_maxItems(maxItems)
{
    m_thread = std::thread([this] { run(); });
    m_threadId = m_thread.get_id();
}

ThreadQueue::~ThreadQueue()
{
    LogLine(1) << "~ThreadQueue started";
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_items.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    LogLine(1) << "~ThreadQueue finished";
}

bool ThreadQueue::push(Item item)
{
    bool wasEmpty = false;
    bool dropped = false;
    bool failsRequest = false;
    int invokeId = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stop)
            return false;
        if (m_items.size() >= m_maxItems) {
            dropped = true;
            invokeId = ReadInvokeId(item.frame);
            // Past the bound, but without its frame; and each such item ends
            // one request in flight, so there are never many of them.
            failsRequest = !item.info.callback.empty();
            if (failsRequest)
                item.frame = std::string();
        }
        if (!dropped || failsRequest) {
            wasEmpty = m_items.empty() && !m_busy;
            m_items.push_back(std::move(item));
        }
    }
    if (dropped) {
        // Logged outside the lock: the sink may be slow.
        LogLine(2) << "Dispatch queue full (" << m_maxItems << " frames), frame dropped: invokeId=" << invokeId
                   << (failsRequest ? ", its request fails" : "");
    }
    // The thread drains the queue before it sleeps again, so only a push to
    // an idle thread needs to wake it.
    if (wasEmpty)
        m_changed.notify_one();
    return !dropped;
}

void ThreadQueue::finishWith(std::deque<Item> last)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_items = std::move(last);
        m_draining = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

size_t ThreadQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size();
}

void ThreadQueue::run()
{
    platform::CrashSignals::prepareThread();
    LogLine(1) << "ThreadQueue thread started _this=" << this;
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_busy = false;
            m_changed.wait(lock, [&] { return m_stop || m_draining || !m_items.empty(); });
            if (m_stop || (m_draining && m_items.empty()))
                break;
            item = std::move(m_items.front());
            m_items.pop_front();
            m_busy = true;
        }
        // Nothing the server sends may end the process.
        try {
            m_dispatch(item);
        } catch (const std::exception& error) {
            LogLine(3) << "Dispatch failed: " << error.what();
        } catch (...) {
            LogLine(3) << "Dispatch failed: unknown exception";
        }
    }
    LogLine(1) << "ThreadQueue thread finished";
}
