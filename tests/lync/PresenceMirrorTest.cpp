#include "app/core/PresenceMirror.h"

#include "app/core/LyncLink.h"
#include "LyncTestSupport.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "support/AppLogRecorder.h"
#include "support/DefaultPresenceMappings.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <future>
#include <string>

using namespace std::chrono_literals;

namespace {

// The mirror between the fake plug-in and a recorded server, with a clock
// the test moves. The test's thread stands for the dispatch thread.
class MirrorFixture : public ::testing::Test
{
protected:
    MirrorFixture()
        : link(plugins, linkCallbacks())
        , mirror(link, linkLock, mirrorCallbacks(), [this] { return now; })
    {}

    void SetUp() override
    {
        QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::PresenceLyncToVelk, DefaultLyncToVelk);
        QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::PresenceVelktoLync, DefaultVelkToLync);
        plugins.loadPlugin(lynctest::fakePluginInfo());
        ASSERT_TRUE(plugins.isPluginLoaded(1));
        // The fake counts for its whole life in this process.
        baseline = lynctest::lastFakePresence(plugins).updates;
    }
    // No callback may reach the mirror once it is gone.
    void TearDown() override
    {
        mirror.stop();
        link.stop();
    }

    // A server report, and its push (if any) done.
    void report(const char* status)
    {
        mirror.presenceUpdate(status);
        settle();
    }
    void settle()
    {
        ASSERT_TRUE(waitUntil([this] { return !mirror.isPushing(); }));
    }
    // Reports made on a thread of their own while the plug-in holds its
    // calls: true when they return within seconds, as they must whatever
    // the plug-in does. When they do not, the plug-in is let go, so that
    // the thread ends.
    static bool returnAtOnce(lynctest::HeldPresenceUpdates& held, const std::function<void()>& reports)
    {
        std::future<void> done = std::async(std::launch::async, reports);
        if (done.wait_for(10s) == std::future_status::ready)
            return true;
        held.letGo();
        done.wait();
        return false;
    }

    LyncLink::Callbacks linkCallbacks()
    {
        LyncLink::Callbacks callbacks;
        callbacks.presenceChanged = [this](const PresenceInfo& presence) { mirror.lyncPresenceChanged(presence); };
        return callbacks;
    }

    PresenceMirror::Callbacks mirrorCallbacks()
    {
        PresenceMirror::Callbacks callbacks;
        callbacks.setStatus = [this](const QString& status) { sent.put(status); };
        callbacks.alert = [this](int, const QString& text, int) { alerts.put(text); };
        return callbacks;
    }

    // The user picks a presence in the chat client.
    void userSets(int id, const char* name, int type)
    {
        ASSERT_EQ(lynctest::hook<FakeLyncUserSetsPresenceFn>(plugins, FAKE_LYNC_USER_SETS_PRESENCE)(link.instance(), id,
                                                                                                    name, type),
                  0);
    }

    lynctest::FakePresence pushed() const
    {
        lynctest::FakePresence last = lynctest::lastFakePresence(plugins);
        last.updates -= baseline;
        return last;
    }

    int baseline = 0;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point(1h);
    PluginManager plugins;
    Mailbox<QString> sent;
    Mailbox<QString> alerts;
    LyncLink link;
    std::mutex linkLock;
    PresenceMirror mirror;
};

} // namespace

TEST_F(MirrorFixture, PhoneSystemChangesReachTheChatClientOnlyWhenTheyChange)
{
    ASSERT_TRUE(link.setUp());
    AppLogRecorder log;

    report("OnThePhone");
    auto last = pushed();
    EXPECT_EQ(last.updates, 1);
    EXPECT_EQ(last.id, 6500);
    EXPECT_EQ(last.name, "Busy");
    EXPECT_EQ(last.deny, 1);
    EXPECT_TRUE(log.contains("Set Lync Presence=Busy,deny auto lync presence=1"));

    report("OnThePhone");
    EXPECT_EQ(pushed().updates, 1);
    EXPECT_TRUE(log.contains("update does not require"));

    // Another letter case is another status; unmapped, it becomes Free.
    report("onthephone");
    last = pushed();
    EXPECT_EQ(last.updates, 2);
    EXPECT_EQ(last.id, 3500);
    EXPECT_EQ(last.deny, 0);

    report("AppearOffline");
    last = pushed();
    EXPECT_EQ(last.id, 15500);
    EXPECT_EQ(last.name, "Away");
    EXPECT_TRUE(log.contains("Set Lync Presence=Away,deny auto lync presence=0"));
    EXPECT_TRUE(sent.values().empty());
}

TEST_F(MirrorFixture, AStatusReportedBeforeTheLinkIsRememberedAndPushedWhenTheCheckerBuildsIt)
{
    AppLogRecorder log;
    report("WrapUp");
    EXPECT_TRUE(log.contains("plugin is not ready, will be ready as Lync notifies presence"));
    EXPECT_EQ(mirror.lastPresence(), QStringLiteral("WrapUp"));

    ASSERT_TRUE(link.setUp());
    report("WrapUp");
    EXPECT_EQ(pushed().updates, 0);

    mirror.pushLastPresence();
    settle();
    const auto last = pushed();
    EXPECT_EQ(last.updates, 1);
    EXPECT_EQ(last.deny, 1);
}

TEST_F(MirrorFixture, AnEmptyStatusIsNeverPushed)
{
    ASSERT_TRUE(link.setUp());
    mirror.pushLastPresence();
    settle();
    report("");
    EXPECT_EQ(pushed().updates, 0);
}

TEST_F(MirrorFixture, ChatClientChangesAreSentMappedEveryTime)
{
    ASSERT_TRUE(link.setUp());
    userSets(15500, "Away", 0);
    ASSERT_TRUE(sent.waitFor(1));
    userSets(15500, "Away", 0);
    ASSERT_TRUE(sent.waitFor(2));
    userSets(4242, "Unmapped", 0);
    ASSERT_TRUE(sent.waitFor(3));
    EXPECT_EQ(sent.values(), (std::vector<QString>{QStringLiteral("AppearOffline"), QStringLiteral("AppearOffline"),
                                                   QStringLiteral("Available")}));
    EXPECT_EQ(mirror.lastPresence(), QStringLiteral("Available"));
    EXPECT_EQ(pushed().updates, 0);
}

TEST_F(MirrorFixture, TheServersReportsOfStatusesSentForTheChatClientAreNotPushedBack)
{
    ASSERT_TRUE(link.setUp());
    // Two quick changes in the chat client: two statuses on their way.
    userSets(6500, "Busy", 0);
    ASSERT_TRUE(sent.waitFor(1));
    userSets(9500, "DoNotDisturb", 0);
    ASSERT_TRUE(sent.waitFor(2));
    EXPECT_EQ(mirror.lastPresence(), QStringLiteral("Busy"));

    // The late report of the first would flip the chat client back.
    now += 3s;
    report("NotAvaliable");
    report("Busy");
    EXPECT_EQ(pushed().updates, 0);

    // A genuine change of the phone system still goes through.
    report("OnThePhone");
    EXPECT_EQ(pushed().updates, 1);
}

TEST_F(MirrorFixture, ReportsAfterTheEchoWindowAreTreatedAsChanges)
{
    ASSERT_TRUE(link.setUp());
    userSets(6500, "Busy", 0);
    ASSERT_TRUE(sent.waitFor(1));
    userSets(9500, "DoNotDisturb", 0);
    ASSERT_TRUE(sent.waitFor(2));

    now += PresenceMirror::EchoWindow + 1s;
    report("NotAvaliable");
    const auto last = pushed();
    EXPECT_EQ(last.updates, 1);
    EXPECT_EQ(last.id, 6500);
}

// A chat client that changes its presence in a burst: the statuses that wait
// for their report stay within their bound, the oldest giving way with one
// line; a report of one that gave way is a change again, and the newest are
// still recognised.
TEST_F(MirrorFixture, StatusesWaitingForTheirReportAreBounded)
{
    ASSERT_TRUE(link.setUp());
    AppLogRecorder log;
    mirror.lyncPresenceChanged(PresenceInfo(6500, L"Busy", 0));
    const int burst = int(PresenceMirror::SentLimits.entries) * 10;
    for (int i = 0; i < burst; ++i)
        mirror.lyncPresenceChanged(PresenceInfo(9500, L"DoNotDisturb", 0));
    ASSERT_TRUE(sent.waitFor(size_t(burst) + 1));
    EXPECT_EQ(log.count("PresenceMirror::lyncPresenceChanged; 64 statuses sent for Lync wait for their report, "
                        "forgetting status=NotAvaliable; more are forgotten without a line until half are gone"),
              1u);
    EXPECT_EQ(log.count("statuses sent for Lync wait"), 1u);

    // The first status was forgotten: its late report is a change.
    now += 1s;
    report("NotAvaliable");
    EXPECT_EQ(pushed().updates, 1);
    EXPECT_EQ(pushed().id, 6500);
    // The newest are kept: their reports are no changes.
    report("Busy");
    EXPECT_EQ(pushed().updates, 1);

    // Ordinary use goes on: a status sent now is recognised in its report.
    mirror.lyncPresenceChanged(PresenceInfo(12500, L"BeRightBack", 0));
    report("BeRightBack");
    EXPECT_EQ(pushed().updates, 1);
    EXPECT_EQ(log.count("statuses sent for Lync wait"), 1u);
}

TEST_F(MirrorFixture, CustomPresencesComeFromTheInstance)
{
    EXPECT_TRUE(mirror.getCustomPresences().empty());
    ASSERT_TRUE(link.setUp());
    const auto presences = mirror.getCustomPresences();
    ASSERT_EQ(presences.size(), 3u);
    EXPECT_EQ(presences[0].name, L"In a meeting");
    EXPECT_EQ(presences[2].name, L"D\u00e9jeuner");
    EXPECT_TRUE(alerts.values().empty());
}

// A flood of reports while the chat client is slow to answer: the reports
// return at once, whatever the plug-in does; the chat client gets the first
// status and then only the newest, one call and one log line each, and the
// last status is the newest report's.
TEST_F(MirrorFixture, ABurstOfReportsReachesTheChatClientOnceAsItsNewestStatus)
{
    ASSERT_TRUE(link.setUp());
    AppLogRecorder log;
    lynctest::HeldPresenceUpdates held(plugins);
    ASSERT_TRUE(returnAtOnce(held, [this] { mirror.presenceUpdate("Available"); }));
    ASSERT_TRUE(held.waitForHeldCall());

    const int burst = 20000;
    ASSERT_TRUE(returnAtOnce(held, [this] {
        for (int i = 1; i < burst; ++i)
            mirror.presenceUpdate("Status" + std::to_string(i));
        mirror.presenceUpdate("OnThePhone");
    }));
    EXPECT_EQ(pushed().updates, 1);
    EXPECT_EQ(mirror.lastPresence(), QStringLiteral("OnThePhone"));

    held.letGo();
    settle();
    const auto last = pushed();
    EXPECT_EQ(last.updates, 2);
    EXPECT_EQ(last.name, "Busy");
    EXPECT_EQ(last.deny, 1);
    EXPECT_EQ(log.count("Set Lync Presence="), 2u);
    EXPECT_TRUE(log.contains("Set Lync Presence=Free,deny auto lync presence=0; status=Available, the newest of 1 "
                             "reports"));
    EXPECT_TRUE(log.contains("Set Lync Presence=Busy,deny auto lync presence=1; status=OnThePhone, the newest of " +
                             std::to_string(burst) + " reports"));
    const std::vector<std::string> lines = log.messages();
    EXPECT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
}

// A change made in the chat client is newer than a server report still
// waiting for its push: that push is dropped, so the chat client is not set
// back, and the burst's line says so.
TEST_F(MirrorFixture, AChangeInTheChatClientDropsAPushStillWaiting)
{
    ASSERT_TRUE(link.setUp());
    lynctest::HeldPresenceUpdates held(plugins);
    ASSERT_TRUE(returnAtOnce(held, [this] { mirror.presenceUpdate("OnThePhone"); }));
    ASSERT_TRUE(held.waitForHeldCall());
    ASSERT_TRUE(returnAtOnce(held, [this] { mirror.presenceUpdate("AppearOffline"); }));
    AppLogRecorder log;
    mirror.lyncPresenceChanged(PresenceInfo(12500, L"BeRightBack", 0));
    EXPECT_EQ(sent.values(), std::vector<QString>{QStringLiteral("BeRightBack")});

    held.letGo();
    settle();
    EXPECT_EQ(pushed().updates, 1);
    EXPECT_EQ(pushed().name, "Busy");
    EXPECT_EQ(mirror.lastPresence(), QStringLiteral("BeRightBack"));
    EXPECT_TRUE(log.contains("update does not require; status=AppearOffline, the newest of 1 reports"));
}
