#pragma once

#include "protocol/connector/AsyncPacketInfo.h"
#include "protocol/connector/SyncResponses.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// The requests of one connection that wait for an answer: the invoke ids
// handed out, the callbacks of asynchronous requests, the answers that
// synchronous callers wait for, and the failure that answers them all.
//
// Locks: the id lock is never held with another; the pending lock is taken
// before the write queue's (addAndSend); the waiters' mutex before the
// stored answers' own lock.
class RequestsInFlight
{
public:
    // Ids 0..9998 in rising order, wrapping to 0, skipping ids that a
    // request in flight still holds. awaited: a synchronous caller will wait
    // for the answer (waitAnswer), which is kept for it from now on.
    int nextInvokeId(bool awaited = false);

    // Registers info under invokeId, then runs send with the entry in place
    // (so an answer finds it). When send fails the entry goes again.
    template <typename Send> bool addAndSend(int invokeId, AsyncPacketInfo info, const Send& send)
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending[invokeId] = std::move(info);
        if (send())
            return true;
        m_pending.erase(invokeId);
        return false;
    }
    // Removes the entry of invokeId into info; false when there is none.
    // Taking one ends a run of answers nobody waits for (see putAnswer).
    bool take(int invokeId, AsyncPacketInfo& info);
    // Removes every entry: the connection failed with them in flight.
    std::deque<AsyncPacketInfo> takeAll();
    void clear();
    size_t pendingCount();

    // An answer nobody registered a callback for: kept when a synchronous
    // caller awaits it, and the waiters are woken; otherwise dropped (false).
    // A server can send such answers as fast as the connection carries them:
    // the first of a run has its line, the run's count follows once an
    // answer that a request waits for comes (or the waits stop).
    bool putAnswer(std::string frame);
    // The answer to invokeId came but could not be kept (no memory for its
    // frame): a synchronous caller that awaits it is woken at once, and its
    // wait ends with an empty frame (true). false: nobody awaits it.
    bool answerLost(int invokeId);
    // Waits at most timeout for the answer to invokeId; false on time-out or
    // once stopWaits() was called. Either way the id is awaited no longer: a
    // later answer to it is dropped. true with an empty frame: the answer
    // came but was lost (answerLost).
    bool waitAnswer(int invokeId, std::string& frame, std::chrono::milliseconds timeout);
    // The caller will not wait for invokeId after all.
    void forgetAnswer(int invokeId);
    // Answers stored for callers that wait.
    size_t storedAnswerCount() const;
    // Makes waiters look again (a frame without answer left).
    void wakeWaiters();
    // Every wait, now and later, returns false.
    void stopWaits();

private:
    std::mutex m_invokeIdLock;
    int m_nextInvokeId = 0;

    std::mutex m_pendingLock;
    std::map<int, AsyncPacketInfo> m_pending;

    // Under m_waitersMutex: ends a run of answers nobody waits for; returns
    // its length when the run's count is to be logged, else 0.
    size_t endStrayRun();
    static void logStrayRun(size_t dropped);

    mutable std::mutex m_waitersMutex;
    std::condition_variable m_waiters;
    bool m_stopped = false; // under m_waitersMutex
    size_t m_strays = 0;    // under m_waitersMutex: answers nobody waits for, in a row
    SyncResponses m_answers;
};
