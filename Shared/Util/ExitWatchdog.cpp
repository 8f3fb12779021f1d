#include "Shared/Util/ExitWatchdog.h"

#include "platform/CrashSignals.h"
#include "platform/UnboundedWait.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/QtUtilities.h"

#include <boost/log/core/core.hpp>

#include <cstdlib>

namespace {

// A settings write is a few file operations; one that takes longer is not
// waited for either.
constexpr std::chrono::milliseconds SettingsWriteWait{500};

} // namespace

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
}

void ExitWatchdog::arm()
{
    m_wakeup.signal();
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
    // Whatever thread writes the settings, its write is on disk, and no
    // other begins before the process is gone.
    const std::unique_lock<std::timed_mutex> settings = QtUtil::HoldSettingsWrites(SettingsWriteWait);
    APP_LOG_AT("ExitWatchdog") << leftRunningLine(m_options.deadline, platform::UnboundedWait::held());
    // Each record is written whole as it comes; this empties what a sink
    // may still hold.
    boost::log::core::get()->flush();
    if (m_options.end)
        m_options.end();
    else
        std::_Exit(0);
}
