#include "protocol/connector/RequestsInFlight.h"

#include "protocol/connector/Frame.h"
#include "protocol/connector/SecretMask.h"
#include "protocol/xml/LogLine.h"

int RequestsInFlight::nextInvokeId()
{
    int id = 0;
    // The pending map is asked after the id lock is released.
    for (int attempt = 0; attempt < Frame::EventInvokeId; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(m_invokeIdLock);
            id = m_nextInvokeId;
            m_nextInvokeId = m_nextInvokeId + 1 >= Frame::EventInvokeId ? 0 : m_nextInvokeId + 1;
        }
        std::lock_guard<std::mutex> lock(m_pendingLock);
        if (m_pending.find(id) == m_pending.end())
            break;
    }
    std::string stale;
    if (m_answers.take(id, stale)) {
        LogLine(3) << "Unexpected existed response before request, clean it, invokeId=" << id
                   << ", resp=" << MaskReceivedSecrets(stale);
    }
    return id;
}

bool RequestsInFlight::take(int invokeId, AsyncPacketInfo& info)
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    auto entry = m_pending.find(invokeId);
    if (entry == m_pending.end())
        return false;
    info = std::move(entry->second);
    m_pending.erase(entry);
    return true;
}

std::deque<AsyncPacketInfo> RequestsInFlight::takeAll()
{
    std::deque<AsyncPacketInfo> all;
    std::lock_guard<std::mutex> lock(m_pendingLock);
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

void RequestsInFlight::putAnswer(std::string frame)
{
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        m_answers.put(std::move(frame));
    }
    m_waiters.notify_all();
}

bool RequestsInFlight::waitAnswer(int invokeId, std::string& frame, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(m_waitersMutex);
    if (m_stopped)
        return false;
    if (m_answers.take(invokeId, frame)) {
        LogLine(1) << "Invoke id found before wait invokeId=" << invokeId;
        return true;
    }
    for (;;) {
        LogLine(1) << "Start wait, invokeId=" << invokeId << " StopSignal=" << (m_stopped ? 1 : 0);
        if (m_waiters.wait_until(lock, deadline) == std::cv_status::timeout && !m_stopped) {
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
        LogLine(3) << "Invoke id not found, continue wait, invokeId=" << invokeId;
    }
}

void RequestsInFlight::wakeWaiters()
{
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
    }
    m_waiters.notify_all();
}

void RequestsInFlight::stopWaits()
{
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        m_stopped = true;
    }
    m_waiters.notify_all();
}
