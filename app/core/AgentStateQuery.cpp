#include "app/core/AgentStateQuery.h"

#include "platform/CrashSignals.h"
#include "platform/GuardedCall.h"
#include "Shared/Util/AppLogPlace.h"

#include <system_error>

AgentStateQuery::AgentStateQuery(Ask ask, Answered answered)
    : m_ask(std::move(ask))
    , m_answered(std::move(answered))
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
    // A running thread takes the request once its own ask returns.
    if (m_running)
        return;
    // Not running: the last thread has taken its last step, the join is short.
    if (m_thread.joinable())
        m_thread.join();
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& failure) {
        // No thread to be had: as when no answer comes.
        m_waiting = false;
        APP_LOG_AT("AgentStateQuery::request") << "the agent state is not asked: " << failure.what();
        m_answered({});
        return;
    }
    m_running = true;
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
    if (m_thread.joinable())
        m_thread.join();
}

bool AgentStateQuery::isBusy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

void AgentStateQuery::run()
{
    platform::CrashSignals::prepareThread();
    const auto logFailure = [](const char* failure) {
        APP_LOG_AT("AgentStateQuery::run") << (failure ? failure : "unknown exception");
    };
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_waiting && !m_stopping) {
        m_waiting = false;
        const std::uint64_t asked = m_current;
        lock.unlock();
        std::vector<AgentRoleEntry> roles;
        platform::guardedCall([this, &roles] { roles = m_ask(); }, logFailure);
        lock.lock();
        if (asked == m_current && !m_stopping)
            platform::guardedCall([this, &roles] { m_answered(std::move(roles)); }, logFailure);
    }
    m_running = false;
}
