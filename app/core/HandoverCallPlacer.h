#pragma once

#include "app/core/CoalescingWorker.h"
#include "protocol/events/StoreBound.h"

#include <QString>

#include <deque>
#include <functional>
#include <mutex>

// Places the calls the chat client hands over on a thread of its own, one
// after another in the order they came. Each is a device binding and a call
// request, both synchronous: a server that does not answer holds them for
// the library's whole answer time, which must hold neither the tray, nor
// the call events, nor the program's exit. The thread runs while calls wait
// and ends when none does; the next request, or stop(), joins it.
//
// At most the limits wait (the one being placed no longer counts): past
// them a call is dropped, logged once per flood and counted once at most
// half waits again.
class HandoverCallPlacer
{
public:
    struct Call
    {
        QString number;
        // The device binding sent again before the call.
        QString bindType;
        QString bindValue;
    };
    // Places one call on the placer's thread. stopped() turns true once
    // stop(), cancel() or dropWaiting() began: no request should follow then.
    // Place asks it first right before its call request: a call told to stop
    // until then is left out, and dropWaiting() counts it as dropped.
    using Place = std::function<void(const Call& call, const std::function<bool()>& stopped)>;

    HandoverCallPlacer(Place place, StoreLimits limits);
    // Calls stop().
    ~HandoverCallPlacer();

    HandoverCallPlacer(const HandoverCallPlacer&) = delete;
    HandoverCallPlacer& operator=(const HandoverCallPlacer&) = delete;

    // Queues a call (one thread calls request, cancel and stop); false when
    // it was dropped.
    bool request(Call call);
    // No call begins any more, and those waiting are dropped; the one being
    // placed goes on until its requests return.
    void cancel();
    // The calls waiting are dropped and the one being placed is told to stop;
    // later requests are placed as usual. Returns how many were dropped: those
    // waiting, and the one being placed while it has not yet come to its call
    // request (its binding, say, still waits for its answer).
    size_t dropWaiting();
    // cancel(), then waits for the call being placed, which returns once its
    // connection is stopped (stop that in between).
    void stop();
    // Whether a call is waiting or being placed.
    bool isBusy() const;

private:
    // One run of the worker: places the calls waiting, in order.
    void placeWaiting();
    // Whether the call taken at drop count drops is to stop.
    bool stopped(unsigned long drops);
    static size_t footprint(const Call& call);

    const Place m_place;
    mutable std::mutex m_mutex;
    std::deque<Call> m_queue;
    StoreBound m_bound;
    bool m_stopping = false;
    // dropWaiting() calls so far.
    unsigned long m_drops = 0;
    // A call is being placed and has not yet asked whether to stop.
    bool m_beforeCallRequest = false;
    CoalescingWorker m_worker; // last: its thread uses the members above
};
