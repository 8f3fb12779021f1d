#pragma once

#include "app/core/CoalescingWorker.h"
#include "protocol/events/PresenceEventParams.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Asks the server for the agent's roles after a login, on a thread of its
// own: the request is synchronous, and a silent server holds it for the
// library's whole answer time, which must freeze neither the tray nor the
// program's exit. The thread runs while a request is asked and ends when
// none waits; the next request, or stop(), joins it.
//
// Only the answer to the newest request is handed on, and only until
// forget(): an answer that comes after a logout, a failed login or a newer
// login is dropped. The answer's handler runs on the query's thread under
// the lock that forget() takes, so once forget() returns no earlier answer
// is handed on.
class AgentStateQuery
{
public:
    // Asks the server and waits: the roles of the answer, empty without one.
    using Ask = std::function<std::vector<AgentRoleEntry>()>;
    using Answered = std::function<void(std::vector<AgentRoleEntry> roles)>;

    // Both run on the query's thread; ask must return once the connection it
    // asks on is stopped.
    AgentStateQuery(Ask ask, Answered answered);
    // Calls stop().
    ~AgentStateQuery();

    AgentStateQuery(const AgentStateQuery&) = delete;
    AgentStateQuery& operator=(const AgentStateQuery&) = delete;

    // A new request (one thread calls request, forget and stop).
    void request();
    // No answer to a request made so far is handed on.
    void forget();
    // No request is asked any more; waits for the one being asked, which
    // returns once its connection is stopped (stop that first).
    void stop();
    // Whether a request is being asked or waits to be.
    bool isBusy() const;

private:
    // One run of the worker: asks the request that waits, if one does.
    void run();

    const Ask m_ask;
    const Answered m_answered;
    std::mutex m_mutex;
    // The newest request; an answer is handed on only while it is current.
    std::uint64_t m_current = 0;
    bool m_waiting = false;
    bool m_stopping = false;
    CoalescingWorker m_worker; // last: its thread uses the members above
};
