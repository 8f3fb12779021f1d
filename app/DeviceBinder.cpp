/*
 * Takes device bindings from the GUI thread and carries them out one at a time on a worker thread.
 * request() puts a binding in the bounded queue and wakes the worker, whose run, bindWaiting(),
 * empties the queue and posts failures and the end of the work back to the GUI thread. The mutex
 * guards the queue, the pending count and the stop flag, while the busy flag is touched without
 * it, on the GUI thread.
 */
#include "app/DeviceBinder.h"

#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/GuiThread.h"

DeviceBinder::DeviceBinder(Bind bind, QObject* parent)
    : QObject(parent)
    , m_bind(std::move(bind))
    , m_worker("the device bindings", [this] { bindWaiting(); })
{}

DeviceBinder::~DeviceBinder()
{
    stop();
}

// The size one entry counts for against the byte bound. A QChar takes 2 bytes, so a type of 4
// characters and a device of 6 add 20 bytes to the size of the pair.
size_t DeviceBinder::footprint(const Request& request)
{
    return sizeof(Request) + sizeof(QChar) * static_cast<size_t>(request.first.size() + request.second.size());
}

void DeviceBinder::request(const QString& type, const QString& device)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        const size_t before = m_queue.size();
        const bool queued = m_queue.pushDroppingOldest(Request(type, device), [](const Request& left) {
            APP_LOG_AT("DeviceBinder::request")
                << "bindings waiting at the bound (" << QueueLimits.entries << " bindings, " << QueueLimits.bytes
                << " bytes), the binding of type=" << left.first.toStdString()
                << ", device=" << left.second.toStdString()
                << " is left out; more are left out without a line until half are done";
        });
        // Those that gave way end without running.
        const size_t gaveWay = before + (queued ? 1 : 0) - m_queue.size();
        // The count covers the running binding too, which has already left the queue. With 16
        // waiting and one running it is 17; a new request pushes out the oldest, so 1 is added, 1
        // is taken off and it stays 17.
        m_pending += (queued ? 1 : 0) - static_cast<int>(gaveWay);
        if (!queued)
            return;
        // A run under way takes it after the bindings before it.
        if (!m_worker.request()) {
            APP_LOG_AT("DeviceBinder::request") << m_queue.size() << " bindings are dropped";
            m_queue.clear();
            m_pending = 0;
            return;
        }
    }
    // Outside the lock, so that a slot of busyChanged may call request() again without blocking on
    // the mutex.
    if (!m_busy) {
        m_busy = true;
        emit busyChanged(true);
    }
}

void DeviceBinder::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        m_pending = 0;
    }
    // Called without the lock: a run that is ending needs the mutex once more to see m_stopping.
    m_worker.stop();
}

void DeviceBinder::bindWaiting()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_queue.empty() && !m_stopping) {
        const Request next = m_queue.front();
        m_queue.popFront();
        // Unlocked while the server is asked, or request() would hold up the GUI thread for as
        // long as the answer takes.
        lock.unlock();
        QString failure;
        const bool bound = m_bind(next.first, next.second, &failure);
        lock.lock();
        if (m_stopping)
            return;
        if (!bound)
            GuiThread::post(this, [this, next, failure] { emit failed(next.first, next.second, failure); });
        if (--m_pending == 0)
            GuiThread::post(this, [this] { finished(); });
    }
}

// Runs on the GUI thread after the count reached zero. If a request raised it to 1 meanwhile, this
// call changes nothing, and the end of that later binding posts another.
void DeviceBinder::finished()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A request made since the thread posted keeps the binder busy.
        if (m_pending != 0)
            return;
    }
    if (m_busy) {
        m_busy = false;
        emit busyChanged(false);
    }
}
