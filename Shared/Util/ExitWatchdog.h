#pragma once

#include "platform/WakeupSignal.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Bounds the program's exit. Armed when the exit begins (by the exit itself,
// or by a termination signal straight from its handler, so a busy event loop
// cannot hold it); from then on no settings write begins
// (SettingsWriteGate). If the ordered stop has not finished by the deadline,
// it lets a settings write in progress end (up to QtUtil::SettingsWriteBound),
// writes one log line naming the threads still inside a wait the program
// cannot bound (platform::UnboundedWait), flushes the log and ends the
// process with exit code 0, without the destructors that would join those
// threads.
//
// Its thread sleeps until armed or destroyed: no wake-ups at rest.
class ExitWatchdog
{
public:
    struct Options
    {
        std::chrono::milliseconds deadline{4000};
        // Ends the process; empty: std::_Exit(0). Tests record the call.
        std::function<void()> end;
    };

    ExitWatchdog();
    explicit ExitWatchdog(Options options);
    // The ordered stop has finished: the thread leaves without acting.
    ~ExitWatchdog();

    ExitWatchdog(const ExitWatchdog&) = delete;
    ExitWatchdog& operator=(const ExitWatchdog&) = delete;

    // Any thread; the first arming counts.
    void arm();
    // What a signal handler may signal to arm it (async-signal-safe).
    platform::WakeupSignal& armSignal() { return m_wakeup; }

    // The log line's text, for the marks held now.
    static std::string leftRunningLine(std::chrono::milliseconds deadline, const std::string& held);

private:
    void run();
    void refuseWrites();
    void endProcess();

    const Options m_options;
    platform::WakeupSignal m_wakeup;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_refusedWrites{false};
    std::thread m_thread; // last: it uses the members above
};
