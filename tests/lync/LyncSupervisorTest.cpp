#include "app/core/LyncSupervisor.h"
#include "app/core/LyncLink.h"

#include "LyncTestSupport.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "support/AppLogRecorder.h"
#include "support/DefaultPresenceMappings.h"
#include "support/LockSleepers.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Reaction = LyncSupervisor::Reaction;
using Step = LyncSupervisor::Step;

struct Alert
{
    int severity;
    QString text;
    int milliseconds;
    bool onGuiThread;
};

// The supervisor alone with the fake plug-in; the chat client's process is
// whatever m_process says.
class LyncSupervisorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_plugins.loadPlugin(lynctest::fakePluginInfo());
        ASSERT_TRUE(m_plugins.isPluginLoaded(1));
        LyncSupervisor::Callbacks callbacks;
        callbacks.alert = [this](int severity, const QString& text, int ms) {
            m_alerts.put({severity, text, ms, QThread::currentThread() == QCoreApplication::instance()->thread()});
        };
        callbacks.callRequested = [](const PhoneCollection&) {};
        callbacks.setStatus = [](const QString&) {};
        callbacks.queued = [this](Step step) { m_steps.put(step); };
        LyncSupervisor::Options options;
        options.checkIntervalMs = 10;
        options.findProcess = [this] { return m_process.load(); };
        m_supervisor = std::make_unique<LyncSupervisor>(m_plugins, callbacks, options);
    }

    void TearDown() override { m_supervisor.reset(); }

    // Records from now until after TearDown: the supervisor's threads (the
    // checker, the presence push after a relink) may still log when the
    // test's body ends.
    AppLogRecorder& recordLog()
    {
        m_log.emplace();
        return *m_log;
    }

    LyncLink& link() { return *m_supervisor->link(); }

    bool waitForChecking(bool checking)
    {
        return QTest::qWaitFor([&] { return m_supervisor->isChecking() == checking; }, 10000);
    }

    std::optional<AppLogRecorder> m_log;
    std::atomic<int> m_process{-1};
    Mailbox<Alert> m_alerts;
    Mailbox<Step> m_steps;
    PluginManager m_plugins;
    std::unique_ptr<LyncSupervisor> m_supervisor;
};

} // namespace

TEST(LyncSupervisorStates, EachReportedStateAsksForItsReaction)
{
    const struct
    {
        int state;
        bool hasInstance;
        Reaction reaction;
    } cases[] = {
        {-1, false, Reaction::Release}, {4, false, Reaction::Release}, {1, true, Reaction::Release},
        {1, false, Reaction::None},     {3, true, Reaction::Reload},   {3, false, Reaction::None},
        {0, true, Reaction::None},      {2, true, Reaction::None},     {5, true, Reaction::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.hasInstance ? " with" : " without")
                                        << " an instance");
        EXPECT_EQ(LyncSupervisor::reactionTo(c.state, c.hasInstance), c.reaction);
    }
}

TEST_F(LyncSupervisorTest, TheSetUpBuildsTheLinkWithItsNotice)
{
    AppLogRecorder& log = recordLog();
    m_supervisor->initPlugin();
    EXPECT_NE(link().instance(), 0);
    EXPECT_TRUE(link().isListening());
    ASSERT_EQ(m_alerts.values().size(), 1u);
    EXPECT_EQ(m_alerts.values()[0].severity, 0);
    EXPECT_EQ(m_alerts.values()[0].text, "Lync has been initialized and ready for work.");
    EXPECT_EQ(m_alerts.values()[0].milliseconds, 5000);
    EXPECT_TRUE(log.contains("QtUiThread::initLyncConnector; Lync init finished"));
    EXPECT_FALSE(m_supervisor->isChecking());
}

TEST_F(LyncSupervisorTest, ASetUpWithoutAnInstanceStartsTheCheckerOnTheNextTurnOfTheLoop)
{
    AppLogRecorder& log = recordLog();
    auto failNextCreate = lynctest::hook<FakeLyncFailNextCreateFn>(m_plugins, FAKE_LYNC_FAIL_NEXT_CREATE);
    ASSERT_NE(failNextCreate, nullptr);
    failNextCreate();
    m_supervisor->initPlugin();
    EXPECT_EQ(link().instance(), 0);
    EXPECT_TRUE(log.contains("QtUiThread::initPluginSlot; unable to init lync, start lync checker"));
    EXPECT_EQ(m_steps.values(), std::vector<Step>{Step::StartChecker});
    EXPECT_FALSE(m_supervisor->isChecking());
    ASSERT_TRUE(waitForChecking(true));
    EXPECT_TRUE(m_alerts.values().empty());
}

// The chat client goes (state 4, reported on the plug-in's thread): the
// instance is released on the GUI thread with an alert, and the checker
// builds the link again once a chat-client process is found.
TEST_F(LyncSupervisorTest, ALostChatClientIsWatchedForAndLinkedAgainWhenItIsBack)
{
    m_supervisor->initPlugin();
    const int instance = link().instance();
    ASSERT_NE(instance, 0);
    auto changeState = lynctest::hook<FakeLyncChangeStateFn>(m_plugins, FAKE_LYNC_CHANGE_STATE);
    ASSERT_NE(changeState, nullptr);
    AppLogRecorder& log = recordLog();
    ASSERT_EQ(changeState(instance, 4), 0);

    ASSERT_TRUE(waitForChecking(true));
    EXPECT_EQ(m_steps.values(), (std::vector<Step>{Step::Release, Step::StartChecker}));
    EXPECT_EQ(link().instance(), 0);
    ASSERT_EQ(m_alerts.values().size(), 2u);
    const Alert gone = m_alerts.values()[1];
    EXPECT_EQ(gone.severity, 2);
    EXPECT_EQ(gone.text, "Lync is not available, please start it to continue.");
    EXPECT_EQ(gone.milliseconds, -1);
    EXPECT_TRUE(gone.onGuiThread);
    EXPECT_TRUE(log.contains("State changed to=4"));

    // No process: the checker keeps ticking and leaves the plug-in alone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.count("QtUiThread::lyncProcessChecker; lync processchecker active") >= 3; }, 10000));
    EXPECT_EQ(link().instance(), 0);
    EXPECT_TRUE(m_supervisor->isChecking());

    m_process = 4242;
    ASSERT_TRUE(waitForChecking(false));
    EXPECT_NE(link().instance(), 0);
    EXPECT_EQ(link().lyncProcessId(), 4242);
    EXPECT_TRUE(log.contains("QtUiThread::lyncProcessChecker; Lync process found, stop processing"));
    EXPECT_TRUE(log.contains("QtUiThread::lyncProcessChecker; Lync ready, stop process checking"));
    EXPECT_EQ(m_alerts.values().back().text, "Lync has been initialized and ready for work.");
}

TEST_F(LyncSupervisorTest, ASecondStartOfTheCheckerIsRefused)
{
    AppLogRecorder& log = recordLog();
    m_supervisor->startChecker();
    m_supervisor->startChecker();
    EXPECT_TRUE(m_supervisor->isChecking());
    EXPECT_EQ(log.count("QtUiThread::initLyncCheckerSlot; start lync checker"), 1u);
    EXPECT_EQ(log.count("QtUiThread::initLyncCheckerSlot; lync checker already started"), 1u);
}

// A check that finds the chat client while no checker runs (a direct call of
// the controller's slot) builds the link and has no checker to stop.
TEST_F(LyncSupervisorTest, ACheckOutsideTheCheckerLinksTheFoundChatClient)
{
    m_process = 4242;
    m_supervisor->checkProcess();
    EXPECT_NE(link().instance(), 0);
    EXPECT_EQ(link().lyncProcessId(), 4242);
    EXPECT_FALSE(m_supervisor->isChecking());
}

namespace {

size_t lineOf(const std::vector<std::string>& lines, const std::string& fragment)
{
    return static_cast<size_t>(
        std::find_if(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(fragment) != std::string::npos; }) -
        lines.begin());
}

} // namespace

// The server reports a status while a reload releases the old instance (the
// dispatch thread, here a thread of the test's): the report returns at once;
// its push neither reaches the plug-in being unloaded nor is lost for want of
// an instance, but waits for the reload's lock and reaches the new instance.
TEST_F(LyncSupervisorTest, AStatusReportedDuringAReloadIsPushedToTheNewInstanceAfterIt)
{
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::PresenceVelktoLync, DefaultVelkToLync);
    m_supervisor->initPlugin();
    ASSERT_NE(link().instance(), 0);
    // The old plug-in's hooks: valid until the reload unloads it, after the release.
    auto holdReleases = lynctest::hook<FakeLyncHoldReleasesFn>(m_plugins, FAKE_LYNC_HOLD_RELEASES);
    auto waitHeldRelease = lynctest::hook<FakeLyncWaitHeldReleaseFn>(m_plugins, FAKE_LYNC_WAIT_HELD_RELEASE);
    auto lastPresence = lynctest::hook<FakeLyncLastPresenceFn>(m_plugins, FAKE_LYNC_LAST_PRESENCE);
    ASSERT_TRUE(holdReleases && waitHeldRelease && lastPresence);
    AppLogRecorder& log = recordLog();

    bool releaseHeld = false;
    bool pushWaits = false;
    int updatesWhileReleasing = -1;
    holdReleases(1);
    std::thread dispatch([&] {
        releaseHeld = waitHeldRelease(10000) == 1;
        if (releaseHeld) {
            m_supervisor->presenceUpdate("OnThePhone");
            // The push is done already (lost, as no instance exists now), or it
            // sleeps on the supervisor's one lock, the reload's.
            const QDeadlineTimer deadline(10000);
            while (!(pushWaits = aThreadSleepsOnALockIn(m_supervisor.get(), sizeof(LyncSupervisor))) &&
                   m_supervisor->isPushingPresence() && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            updatesWhileReleasing = lastPresence(nullptr, nullptr, nullptr, nullptr, 0);
        }
        holdReleases(0);
    });
    m_supervisor->reload();
    dispatch.join();
    ASSERT_TRUE(releaseHeld);
    EXPECT_EQ(updatesWhileReleasing, 0);
    EXPECT_TRUE(pushWaits) << "the push ran within the reload";
    ASSERT_TRUE(waitUntil([this] { return !m_supervisor->isPushingPresence(); }));

    const std::vector<std::string> lines = log.messages();
    const size_t unloaded = lineOf(lines, "QtUiThread::initLyncReload; try to reload plugin");
    const size_t linked = lineOf(lines, "QtUiThread::initLyncConnector; Lync init finished");
    const size_t pushed = lineOf(lines, "Set Lync Presence=Busy,deny auto lync presence=1; status=OnThePhone");
    ASSERT_LT(pushed, lines.size()) << testing::PrintToString(lines);
    EXPECT_LT(unloaded, linked);
    EXPECT_LT(linked, pushed);
    const lynctest::FakePresence last = lynctest::lastFakePresence(m_plugins);
    EXPECT_GE(last.updates, 1);
    EXPECT_EQ(last.name, "Busy");
}
