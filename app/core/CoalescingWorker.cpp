/*
 * Runs one job on a background thread and folds requests that arrive during a run into a single
 * further run. request marks work as due and starts a thread if none is running; run repeats until
 * nothing is due, then ends. m_mutex guards the flags they share.
 */
#include "app/core/CoalescingWorker.h"

#include "platform/CrashSignals.h"
#include "platform/GuardedCall.h"
#include "Shared/Util/AppLogPlace.h"

#include <system_error>

CoalescingWorker::CoalescingWorker(const char* name, Job job)
    : m_name(name)
    , m_job(std::move(job))
{}

CoalescingWorker::~CoalescingWorker()
{
    stop();
}

bool CoalescingWorker::request()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return true;
    m_due = true;
    // A running thread takes the request once its run returns.
    if (m_running)
        return true;
    // Not running: the last thread has taken its last step, the join is short.
    if (m_thread.joinable())
        m_thread.join();
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& failure) {
        // The next request tries again.
        m_due = false;
        APP_LOG_AT("CoalescingWorker::request") << m_name << " does not run: " << failure.what();
        return false;
    }
    // Set under the lock that run must take first, so the new thread cannot clear the flag too
    // early.
    m_running = true;
    return true;
}

void CoalescingWorker::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_due = false;
    }
    // Joined without the lock, which run takes again after its job; holding it would deadlock.
    if (m_thread.joinable())
        m_thread.join();
}

bool CoalescingWorker::isBusy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_due || m_running;
}

void CoalescingWorker::run()
{
    platform::CrashSignals::prepareThread();
    const auto logFailure = [this](const char* failure) {
        APP_LOG_AT("CoalescingWorker::run") << m_name << ": " << (failure ? failure : "unknown exception");
    };
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_due && !m_stopping) {
        // Cleared before the job, so a request made meanwhile earns another pass.
        m_due = false;
        lock.unlock();
        platform::guardedCall(m_job, logFailure);
        lock.lock();
    }
    m_running = false;
}
