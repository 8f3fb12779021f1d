#include "Shared/Util/ExitWatchdog.h"

#include "platform/CrashSignals.h"
#include "platform/UnboundedWait.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsWriteGate.h"

#include <boost/log/core/core.hpp>

#include <cstdlib>

ExitWatchdog::ExitWatchdog()
    : ExitWatchdog(Options())
{}

ExitWatchdog::ExitWatchdog(Options options)
    : m_options(std::move(options))
    , m_thread([this] { run(); })
{}

ExitWatchdog::~ExitWatchdog()
{
    m_finished = true;
    m_wakeup.signal();
    m_thread.join();
    // The process goes on (a test): its settings take writes again.
    if (m_refusedWrites)
        SettingsWriteGate::instance().reopen();
}

void ExitWatchdog::arm()
{
    // At once, not when the thread wakes: a write the caller begins next is
    // refused.
    refuseWrites();
    m_wakeup.signal();
}

void ExitWatchdog::refuseWrites()
{
    SettingsWriteGate::instance().close();
    m_refusedWrites = true;
}

std::string ExitWatchdog::leftRunningLine(std::chrono::milliseconds deadline, const std::string& held)
{
    return "the exit did not end within " + std::to_string(deadline.count()) +
           " ms; the process ends now, leaving running: " +
           (held.empty() ? std::string("the ordered stop, in no wait marked as unbounded") : held);
}

void ExitWatchdog::run()
{
    platform::CrashSignals::prepareThread();
    // Armed, or the ordered stop finished before any exit began (a test).
    m_wakeup.wait(std::chrono::milliseconds(-1));
    if (m_finished)
        return;
    // Armed by a signal: a write begun from now on could still run at the
    // deadline; the one in progress may end.
    refuseWrites();
    // Only the end of the ordered stop clears the deadline: further arming
    // signals are left as they are.
    const auto deadline = std::chrono::steady_clock::now() + m_options.deadline;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_finished)
            break;
        m_wakeup.clear();
        if (m_finished)
            break;
        m_wakeup.wait(left);
    }
    if (m_finished)
        return;
    endProcess();
}

void ExitWatchdog::endProcess()
{
    // A settings write in progress reaches the file whole. One that outlasts
    // the bound leaves the old file: the store replaces it whole.
    if (!SettingsWriteGate::instance().waitIdle(QtUtil::SettingsWriteBound))
        APP_LOG_AT("ExitWatchdog") << "a settings write did not end within " << QtUtil::SettingsWriteBound.count()
                                   << " ms; the settings store keeps its file as it was before it";
    APP_LOG_AT("ExitWatchdog") << leftRunningLine(m_options.deadline, platform::UnboundedWait::held());
    // Each record is written whole as it comes; this empties what a sink
    // may still hold.
    boost::log::core::get()->flush();
    if (m_options.end)
        m_options.end();
    else
        std::_Exit(0);
}
