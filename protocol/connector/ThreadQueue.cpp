#include "protocol/connector/ThreadQueue.h"

#include "platform/CrashSignals.h"
#include "protocol/xml/LogLine.h"

#include <exception>

ThreadQueue::ThreadQueue(Dispatch dispatch)
    : m_dispatch(std::move(dispatch))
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

void ThreadQueue::push(Item item)
{
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stop)
            return;
        wasEmpty = m_items.empty() && !m_busy;
        m_items.push_back(std::move(item));
    }
    // The thread drains the queue before it sleeps again, so only a push to
    // an idle thread needs to wake it.
    if (wasEmpty)
        m_changed.notify_one();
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
