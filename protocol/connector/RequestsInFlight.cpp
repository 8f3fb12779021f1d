/*
 * Matches the answers on one connection to their requests by invoke id. Asynchronous requests stay
 * in the pending map until take or takeAll removes them. A synchronous caller reserves its id with
 * nextInvokeId(true) and then blocks in waitAnswer until putAnswer or answerLost wakes it. Both
 * kinds draw on one id counter. Unawaited answers are counted under the waiters' mutex, and the
 * count is logged after that mutex is released.
 */
#include "protocol/connector/RequestsInFlight.h"

#include "protocol/connector/Frame.h"
#include "protocol/connector/SecretMask.h"
#include "protocol/xml/LogLine.h"

int RequestsInFlight::nextInvokeId(bool awaited)
{
    int id = 0;
    // The pending map and the awaited ids are asked after the id lock is
    // released, one lock at a time.
    for (int attempt = 0; attempt < Frame::EventInvokeId; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(m_invokeIdLock);
            id = m_nextInvokeId;
            // Wraps before reaching EventInvokeId, so that id is never handed out: 9998 is
            // followed by 0.
            m_nextInvokeId = m_nextInvokeId + 1 >= Frame::EventInvokeId ? 0 : m_nextInvokeId + 1;
        }
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            if (m_pending.find(id) != m_pending.end())
                continue;
        }
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        if (m_answers.expects(id))
            continue;
        // Reserved under the same lock as the check above, so two synchronous callers cannot both
        // find this id free.
        if (awaited)
            m_answers.expect(id);
        return id;
    }
    // Every id is held: the last one is handed out again.
    if (awaited) {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        m_answers.expect(id);
    }
    return id;
}

bool RequestsInFlight::take(int invokeId, AsyncPacketInfo& info)
{
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        auto entry = m_pending.find(invokeId);
        if (entry == m_pending.end())
            return false;
        // Moved out and erased under one lock, so only one caller can get the entry, even if
        // takeAll runs at the same time.
        info = std::move(entry->second);
        m_pending.erase(entry);
    }
    size_t strays = 0;
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        strays = endStrayRun();
    }
    logStrayRun(strays);
    return true;
}

std::deque<AsyncPacketInfo> RequestsInFlight::takeAll()
{
    std::deque<AsyncPacketInfo> all;
    std::lock_guard<std::mutex> lock(m_pendingLock);
    // The map gives the entries in order of id, which after a wrap is not the order of sending.
    for (auto& entry : m_pending)
        all.push_back(std::move(entry.second));
    m_pending.clear();
    return all;
}

void RequestsInFlight::clear()
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    m_pending.clear();
}

size_t RequestsInFlight::pendingCount()
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    return m_pending.size();
}

size_t RequestsInFlight::endStrayRun()
{
    // The run is reset whatever its length: 5 strays return 5, a single one returns 0.
    const size_t strays = m_strays;
    m_strays = 0;
    // A single one has its own line already.
    return strays > 1 ? strays : 0;
}

void RequestsInFlight::logStrayRun(size_t dropped)
{
    if (dropped > 0)
        LogLine(1) << "Answers nobody waits for: " << dropped << " dropped in a row, only the first with its line";
}

bool RequestsInFlight::putAnswer(std::string frame)
{
    bool kept;
    bool first = false;
    size_t strays = 0;
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        kept = m_answers.put(frame);
        if (kept)
            strays = endStrayRun();
        else
            first = m_strays++ == 0;
    }
    if (kept) {
        logStrayRun(strays);
        // All waiters share one condition variable and each looks for its own id, so waking just
        // one could wake the wrong caller.
        m_waiters.notify_all();
        return true;
    }
    if (first) {
        LogLine line(1);
        if (line) {
            const std::string body = FrameText(frame);
            line << "Answer nobody waits for, dropped <" << ReadInvokeId(frame) << "> - ";
            // Secrets are masked before the body reaches the log.
            if (MayHoldSecrets(body))
                line << MaskReceivedSecrets(body);
            else
                line << body;
        }
    }
    ReleaseFrame(frame);
    return false;
}

bool RequestsInFlight::answerLost(int invokeId)
{
    size_t strays = 0;
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        if (!m_answers.putLost(invokeId))
            return false;
        strays = endStrayRun();
    }
    logStrayRun(strays);
    m_waiters.notify_all();
    return true;
}

bool RequestsInFlight::waitAnswer(int invokeId, std::string& frame, std::chrono::milliseconds timeout)
{
    // One fixed deadline for the whole wait, so wake-ups meant for other ids do not prolong it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(m_waitersMutex);
    // However the wait ends, the id is awaited no longer.
    struct Forget
    {
        SyncResponses& answers;
        int invokeId;
        // Declared after the lock and therefore destroyed before it, so forget still runs under
        // the mutex.
        ~Forget() { answers.forget(invokeId); }
    } forget{m_answers, invokeId};
    // Stopping comes first: even an answer already stored is not delivered after stopWaits.
    if (m_stopped)
        return false;
    // The answer may have arrived between sending and this call. Its notification is then past, so
    // the store must be searched before waiting.
    if (m_answers.take(invokeId, frame)) {
        LogLine(1) << "Invoke id found before wait invokeId=" << invokeId;
        return true;
    }
    for (;;) {
        LogLine(1) << "Start wait, invokeId=" << invokeId << " StopSignal=" << (m_stopped ? 1 : 0);
        if (m_waiters.wait_until(lock, deadline) == std::cv_status::timeout && !m_stopped) {
            // A last look, since the answer may have been stored just as the time ran out.
            if (m_answers.take(invokeId, frame)) {
                LogLine(1) << "Invoke id found after wait invokeId=" << invokeId;
                return true;
            }
            LogLine(3) << "Error timeout, invokeId=" << invokeId;
            return false;
        }
        if (m_stopped) {
            LogLine(3) << "Stop signal retrieved, invokeId=" << invokeId;
            return false;
        }
        LogLine(1) << "Finish wait, invokeId=" << invokeId;
        if (m_answers.take(invokeId, frame)) {
            LogLine(1) << "Invoke id found after wait invokeId=" << invokeId;
            return true;
        }
        // Reached when the wake-up was for another id, came from wakeWaiters or was spurious.
        LogLine(3) << "Invoke id not found, continue wait, invokeId=" << invokeId;
    }
}

void RequestsInFlight::forgetAnswer(int invokeId)
{
    std::lock_guard<std::mutex> lock(m_waitersMutex);
    m_answers.forget(invokeId);
}

size_t RequestsInFlight::storedAnswerCount() const
{
    std::lock_guard<std::mutex> lock(m_waitersMutex);
    return m_answers.size();
}

void RequestsInFlight::wakeWaiters()
{
    {
        // Taking the mutex, even for nothing, lets a waiter that is between its check and its wait
        // start waiting first, so it does not miss the notification.
        std::lock_guard<std::mutex> lock(m_waitersMutex);
    }
    m_waiters.notify_all();
}

void RequestsInFlight::stopWaits()
{
    size_t strays = 0;
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        // Set under the mutex so that no waiter misses it. Nothing in this class sets it back.
        m_stopped = true;
        strays = endStrayRun();
    }
    m_waiters.notify_all();
    logStrayRun(strays);
}
