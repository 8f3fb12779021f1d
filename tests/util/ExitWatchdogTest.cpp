#include "Shared/Util/ExitWatchdog.h"
#include "platform/TerminationSignalNotifier.h"
#include "platform/UnboundedWait.h"
#include "Shared/Util/QtUtilities.h"

#include "support/AppLogRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// What the watchdog did when it ended the process in its stead.
struct Ending
{
    std::promise<bool> settingsHeld;

    ExitWatchdog::Options options(std::chrono::milliseconds deadline)
    {
        ExitWatchdog::Options result;
        result.deadline = deadline;
        result.end = [this] {
            // Asked from another thread: the watchdog's own holds the store.
            auto otherWriter =
                std::async(std::launch::async, [] { return QtUtil::HoldSettingsWrites(0ms).owns_lock(); });
            settingsHeld.set_value(!otherWriter.get());
        };
        return result;
    }

    // Whether the process was ended within timeout, and whether every
    // settings write was held off then.
    std::optional<bool> waitEnded(std::chrono::milliseconds timeout)
    {
        auto ended = settingsHeld.get_future();
        if (ended.wait_for(timeout) != std::future_status::ready)
            return std::nullopt;
        return ended.get();
    }
};

TEST(ExitWatchdog, PastItsDeadlineItNamesTheWaitsStillHeldAndEndsTheProcess)
{
    AppLogRecorder log;
    Ending ending;
    const platform::UnboundedWait first("the first thread, inside a stand-in call");
    auto released = std::make_unique<platform::UnboundedWait>("a thread that has left its call");
    const platform::UnboundedWait last("the last thread, inside a stand-in parse");
    released.reset();

    auto watchdog = std::make_unique<ExitWatchdog>(ending.options(20ms));
    watchdog->arm();
    const std::optional<bool> settingsHeld = ending.waitEnded(30s);
    ASSERT_TRUE(settingsHeld.has_value());
    EXPECT_TRUE(*settingsHeld);
    EXPECT_EQ(log.count("ExitWatchdog; the exit did not end within 20 ms; the process ends now, leaving running: "
                        "the first thread, inside a stand-in call; the last thread, inside a stand-in parse"),
              1u);
    EXPECT_FALSE(log.contains("has left its call"));
    // Once the process would be gone, the settings take writes again here.
    watchdog.reset();
    EXPECT_TRUE(QtUtil::HoldSettingsWrites(0ms).owns_lock());
}

TEST(ExitWatchdog, AnOrderedStopThatEndsInTimeEndsNothing)
{
    const struct
    {
        const char* name;
        bool armed;
    } cases[] = {{"armed", true}, {"never armed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppLogRecorder log;
        Ending ending;
        {
            ExitWatchdog watchdog(ending.options(1h));
            if (c.armed)
                watchdog.arm();
        }
        // Its thread has ended with the watchdog: it ends nothing any more.
        EXPECT_FALSE(ending.waitEnded(0ms).has_value());
        EXPECT_FALSE(log.contains("ExitWatchdog"));
    }
}

// The signal arms it from the handler itself: no event loop needs to run,
// as none does while the GUI thread is held.
TEST(ExitWatchdog, ATerminationSignalArmsItWithoutTheEventLoop)
{
    const platform::UnboundedWait held("the GUI thread, inside a stand-in call");
    AppLogRecorder log;
    Ending ending;
    ExitWatchdog watchdog(ending.options(20ms));
    platform::TerminationSignalNotifier notifier;
    ASSERT_TRUE(notifier.isActive());
    notifier.alsoWake(&watchdog.armSignal());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(ending.waitEnded(30s).has_value());
    EXPECT_TRUE(log.contains("leaving running: the GUI thread, inside a stand-in call"));
}

} // namespace
