#include "Shared/Util/ExitWatchdog.h"
#include "platform/TerminationSignalNotifier.h"
#include "platform/UnboundedWait.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/SettingsWriteBatch.h"
#include "Shared/Util/SettingsWriteGate.h"

#include "support/AppLogRecorder.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QLockFile>
#include <QScopedPointer>
#include <QSettings>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Whether a settings write may begin now; one that began ends at once.
bool writeBegins()
{
    SettingsWriteGate& gate = SettingsWriteGate::instance();
    if (!gate.begin())
        return false;
    gate.end();
    return true;
}

// What the watchdog did when it ended the process in its stead.
struct Ending
{
    std::promise<bool> settingsHeld;

    ExitWatchdog::Options options(std::chrono::milliseconds deadline)
    {
        ExitWatchdog::Options result;
        result.deadline = deadline;
        result.end = [this] { settingsHeld.set_value(!writeBegins()); };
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
    EXPECT_TRUE(writeBegins());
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

// From the exit's start no settings write begins, so none can still run at
// the deadline; the process that goes on (a test) writes again.
TEST(ExitWatchdog, OnceTheExitHasBegunASettingsWriteIsRefusedWithALine)
{
    const auto user = QSettings::UserScope;
    QtUtil::WriteSetting(user, SettingsKeys::CrmLogin, "before");
    AppLogRecorder log;
    {
        Ending ending;
        ExitWatchdog watchdog(ending.options(1h));
        watchdog.arm();
        QtUtil::WriteSetting(user, SettingsKeys::CrmLogin, "after");
        EXPECT_EQ(QtUtil::ReadSetting(user, SettingsKeys::CrmLogin), "before");
        EXPECT_EQ(log.count("QtUtil::WriteSetting; the program is ending, settings not written, key=CrmLogin"), 1u);
    }
    QtUtil::WriteSetting(user, SettingsKeys::CrmLogin, "after");
    EXPECT_EQ(QtUtil::ReadSetting(user, SettingsKeys::CrmLogin), "after");
}

// A set of options written in one write is in progress at the deadline, in a
// large store: the process ends only once the file holds the whole set, and
// leaves no lock that holds the next start's writes.
TEST(ExitWatchdog, ASettingsWriteInProgressAtTheDeadlineReachesTheFileWholeBeforeTheProcessEnds)
{
    const auto user = QSettings::UserScope;
    constexpr int OptionCount = 40;
    constexpr int Padding = 2000;
    const auto optionKey = [](int i) { return QStringLiteral("Options/k%1").arg(i); };
    QVector<QPair<QString, QVariant>> before;
    for (int i = 0; i < OptionCount; ++i)
        before.append({optionKey(i), QStringLiteral("old")});
    // About 250 KB in many keys: each write reads and writes all of them.
    for (int i = 0; i < Padding; ++i)
        before.append({QStringLiteral("Padding/p%1").arg(i), QString(100, QLatin1Char('p'))});
    QtUtil::WriteSettings(user, before);
    const QString file = QScopedPointer<QSettings>(QtUtil::CreateSettings(user))->fileName();

    ChildProcess child([&optionKey, &file](const auto& tell) {
        // Taken as the store takes it: the batch's write waits inside its
        // file's update until the exit has begun.
        QLockFile holdInside(file + ".lock");
        if (!holdInside.tryLock(0))
            return 2;
        std::thread writer([&optionKey] {
            const SettingsWriteBatch batch;
            for (int i = 0; i < OptionCount; ++i)
                QtUtil::WriteSetting(QSettings::UserScope, optionKey(i), QStringLiteral("new"));
        });
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (SettingsWriteGate::instance().waitIdle(0ms) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        tell(SettingsWriteGate::instance().waitIdle(0ms) ? 'n' : 'y');
        ExitWatchdog::Options options;
        options.deadline = 1ms; // then std::_Exit(0)
        ExitWatchdog watchdog(options);
        watchdog.arm();
        holdInside.unlock();
        writer.join();
        // Ended by the watchdog before the parent goes away.
        ChildProcess::waitForParent();
        return 1;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.hear(), 'y');
    ASSERT_EQ(child.exitCode(30000), 0);

    QSettings stored(file, QSettings::IniFormat);
    int renewed = 0;
    for (int i = 0; i < OptionCount; ++i)
        renewed += stored.value(optionKey(i)).toString() == QLatin1String("new") ? 1 : 0;
    EXPECT_EQ(renewed, OptionCount);
    EXPECT_EQ(stored.childGroups(), QStringList({"Options", "Padding"}));
    stored.beginGroup("Padding");
    EXPECT_EQ(stored.childKeys().size(), Padding);
    QLockFile lock(file + ".lock");
    EXPECT_TRUE(lock.tryLock(0)) << lock.error();
}

} // namespace
