#include "app/core/AgentStateQuery.h"

#include "platform/GuardedCall.h"
#include "Shared/Util/AppLogPlace.h"

AgentStateQuery::AgentStateQuery(Ask ask, Answered answered)
    : m_ask(std::move(ask))
    , m_answered(std::move(answered))
    , m_worker("the agent state query", [this] { run(); })
{}

AgentStateQuery::~AgentStateQuery()
{
    stop();
}

void AgentStateQuery::request()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return;
    ++m_current;
    m_waiting = true;
    // A run under way takes the request once its own ask returns.
    if (!m_worker.request()) {
        // No thread to be had: as when no answer comes.
        m_waiting = false;
        m_answered({});
    }
}

void AgentStateQuery::forget()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_current;
    m_waiting = false;
}

void AgentStateQuery::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_waiting = false;
    }
    m_worker.stop();
}

bool AgentStateQuery::isBusy() const
{
    return m_worker.isBusy();
}

void AgentStateQuery::run()
{
    const auto logFailure = [](const char* failure) {
        APP_LOG_AT("AgentStateQuery::run") << (failure ? failure : "unknown exception");
    };
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_waiting || m_stopping)
        return;
    m_waiting = false;
    const std::uint64_t asked = m_current;
    lock.unlock();
    std::vector<AgentRoleEntry> roles;
    platform::guardedCall([this, &roles] { roles = m_ask(); }, logFailure);
    lock.lock();
    if (asked == m_current && !m_stopping)
        platform::guardedCall([this, &roles] { m_answered(std::move(roles)); }, logFailure);
}
