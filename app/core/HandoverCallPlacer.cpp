/*
 * Calls wait in a queue under one mutex, and a worker thread takes them from the front one at a
 * time. The lock is let go while a call is placed, so requests and drops go on meanwhile. A call
 * being placed learns that it should end by comparing the drop count it was taken at with the
 * present one. Once cancel() has run, later requests are refused.
 */
#include "app/core/HandoverCallPlacer.h"

#include "platform/GuardedCall.h"
#include "Shared/Util/AppLogPlace.h"

HandoverCallPlacer::HandoverCallPlacer(Place place, StoreLimits limits)
    : m_place(std::move(place))
    , m_bound(limits)
    , m_worker("the handed-over calls", [this] { placeWaiting(); })
{}

HandoverCallPlacer::~HandoverCallPlacer()
{
    stop();
}

size_t HandoverCallPlacer::footprint(const Call& call)
{
    // A QChar takes two bytes: a number of 10 characters with a bind type of 3 and a value of 5
    // adds 36 bytes to sizeof(Call). The same figure must be added and later removed, or the
    // bound's total drifts.
    return sizeof(Call) +
           sizeof(QChar) * static_cast<size_t>(call.number.size() + call.bindType.size() + call.bindValue.size());
}

bool HandoverCallPlacer::request(Call call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return false;
    const size_t bytes = footprint(call);
    if (!m_bound.fits(bytes)) {
        if (m_bound.overflowed())
            APP_LOG_AT("HandoverCallPlacer::request")
                << m_bound.entries() << " handed-over calls of " << m_bound.bytes()
                << " bytes wait to be placed, the call to " << call.number.toStdString()
                << " is dropped; more are dropped without a line until at most half the bound ("
                << m_bound.limits().entries << " calls, " << m_bound.limits().bytes << " bytes) waits";
        return false;
    }
    m_queue.push_back(std::move(call));
    m_bound.added(bytes);
    // A run under way takes it after the calls before it.
    if (!m_worker.request()) {
        APP_LOG_AT("HandoverCallPlacer::request") << m_queue.size() << " handed-over calls are dropped";
        m_queue.clear();
        m_bound.clear();
        return false;
    }
    return true;
}

void HandoverCallPlacer::cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_queue.clear();
    m_bound.clear();
}

size_t HandoverCallPlacer::dropWaiting()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The one being placed is left out when it asks next, before its request.
    const size_t dropped = m_queue.size() + (m_beforeCallRequest ? 1 : 0);
    // Cleared so that a second drop, before the call asks, does not count it again.
    m_beforeCallRequest = false;
    m_queue.clear();
    m_bound.clear();
    // A call taken at count 3 now finds 4 and is told to stop; one queued after this is taken at 4
    // and goes ahead.
    ++m_drops;
    return dropped;
}

void HandoverCallPlacer::stop()
{
    cancel();
    m_worker.stop();
}

bool HandoverCallPlacer::isBusy() const
{
    return m_worker.isBusy();
}

bool HandoverCallPlacer::stopped(unsigned long drops)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // From its first question on, the call is left out of dropWaiting()'s count, though a drop
    // still tells it to stop.
    m_beforeCallRequest = false;
    return m_stopping || m_drops != drops;
}

void HandoverCallPlacer::placeWaiting()
{
    const auto logFailure = [](const char* failure) {
        APP_LOG_AT("HandoverCallPlacer::run") << (failure ? failure : "unknown exception");
    };
    unsigned long drops = 0;
    // drops is captured by reference, so this one predicate serves each call with the count it was
    // taken at.
    const std::function<bool()> isStopped = [this, &drops] { return stopped(drops); };
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_queue.empty() && !m_stopping) {
        const Call next = std::move(m_queue.front());
        m_queue.pop_front();
        // Read under the same lock as the pop: a drop comes either before it and empties the
        // queue, or after it and stops this call.
        drops = m_drops;
        m_beforeCallRequest = true;
        const size_t lost = m_bound.removed(footprint(next));
        lock.unlock();
        if (lost > 0)
            APP_LOG_AT("HandoverCallPlacer::run") << "at most half the bound of handed-over calls waits again: " << lost
                                                  << " were dropped while it was full";
        platform::guardedCall([&] { m_place(next, isStopped); }, logFailure);
        lock.lock();
        // A call that ended without asking must not be counted by a later drop.
        m_beforeCallRequest = false;
    }
}
