#include "CallTestSupport.h"
#include "support/AppLogRecorder.h"

#include "app/core/CallLegTracker.h"
#include "app/core/PendingGuiEvents.h"

#include <gtest/gtest.h>

namespace {

class CallLegTrackerTest : public ::testing::Test
{
protected:
    QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0));
    CallLegTracker tracker{[this] { return clock; }};
    std::vector<std::string> roles;
    CallEventData data;
    CallLeg leg;
};

TEST_F(CallLegTrackerTest, DeliveredAndEstablishedCarryTheirOwnLegsData)
{
    CallParams a = inboundCall("A", "0301111", "Alice");
    a.cadItems = {{"Account", "String", "17"}};
    ASSERT_TRUE(tracker.delivered(a, roles, &data));
    EXPECT_EQ(data.leg.callId, "A");
    EXPECT_EQ(data.leg.deviceId, OwnDevice);
    EXPECT_TRUE(data.leg.inbound);
    EXPECT_EQ(data.leg.remoteNumber, "0301111");
    EXPECT_EQ(data.leg.start, clock);
    EXPECT_EQ(data.globalCallId, "275951652865");
    EXPECT_EQ(data.callerNumber, "0301111");
    EXPECT_EQ(data.callerName, "Alice");
    EXPECT_EQ(data.calledNumber, OwnDevice);
    ASSERT_EQ(data.cad.size(), 1u);
    EXPECT_EQ(data.cad[0].value, "17");

    // A second call rings before the first one's signal is handled: each
    // snapshot keeps its own direction and number.
    clock = clock.addSecs(4);
    CallEventData second;
    ASSERT_TRUE(tracker.delivered(outboundCall("B", "0302222", "Bob"), roles, &second));
    EXPECT_FALSE(second.leg.inbound);
    EXPECT_EQ(second.leg.remoteNumber, "0302222");
    EXPECT_EQ(second.leg.start, clock);
    EXPECT_TRUE(data.leg.inbound);

    // Established: an outbound call names the answering party.
    ASSERT_TRUE(tracker.established(outboundCall("B", "0302222", "Bob"), roles, &data));
    EXPECT_FALSE(data.missedDelivered);
    EXPECT_EQ(data.callerName, "Bob");
    EXPECT_EQ(data.answeringName, "Bob");
    EXPECT_EQ(data.callerNumber, OwnDevice);
    EXPECT_EQ(data.leg.start, clock);

    ASSERT_TRUE(tracker.established(inboundCall("C", "0303333", "Carol"), roles, &data));
    EXPECT_TRUE(data.missedDelivered);
    EXPECT_EQ(data.callerName, "Carol");
    EXPECT_EQ(data.answeringName, "Agent");
    EXPECT_TRUE(data.leg.start.isNull());
    EXPECT_EQ(tracker.activeLegCount(), 3);
}

TEST_F(CallLegTrackerTest, RepeatedEventsAreOnlyLogged)
{
    AppLogRecorder log;
    ASSERT_TRUE(tracker.delivered(inboundCall("A"), roles, &data));
    EXPECT_FALSE(tracker.delivered(inboundCall("A"), roles, &data));
    EXPECT_TRUE(log.contains("second delivered for line with callId=A , deviceId=201"));
    ASSERT_TRUE(tracker.established(inboundCall("A"), roles, &data));
    EXPECT_FALSE(tracker.established(inboundCall("A"), roles, &data));
    EXPECT_TRUE(log.contains("second established for line with callId=A , deviceId=201"));

    // The same call id on another device is another leg.
    CallParams other = inboundCall("A");
    other.deviceID = "202";
    EXPECT_TRUE(tracker.delivered(other, roles, &data));
    EXPECT_EQ(tracker.activeLegCount(), 2);
}

TEST_F(CallLegTrackerTest, DirectionCountsAgentRoleExtensionsAsOwn)
{
    EXPECT_TRUE(CallLegTracker::isInboundCall("0301234", "201", {}));
    EXPECT_FALSE(CallLegTracker::isInboundCall("201", "201", {}));
    EXPECT_FALSE(CallLegTracker::isInboundCall("7001", "201", {"7000", "7001"}));
    EXPECT_TRUE(CallLegTracker::isInboundCall("7002", "201", {"7000", "7001"}));

    roles = {"7001"};
    ASSERT_TRUE(tracker.delivered(makeCall("A", "7001", "Queue", "0304444", "Dan"), roles, &data));
    EXPECT_FALSE(data.leg.inbound);
    EXPECT_EQ(data.leg.remoteNumber, "0304444");
}

TEST_F(CallLegTrackerTest, ClearingGivesTheEndedLegsSnapshotOnce)
{
    ASSERT_TRUE(tracker.delivered(inboundCall("A", "0301111"), roles, &data));
    clock = clock.addSecs(3);
    ASSERT_TRUE(tracker.delivered(outboundCall("B", "0302222"), roles, &data));

    ASSERT_TRUE(tracker.cleared(clearing("A"), &leg));
    EXPECT_EQ(leg.callId, "A");
    EXPECT_TRUE(leg.inbound);
    EXPECT_EQ(leg.remoteNumber, "0301111");
    EXPECT_EQ(leg.start, clock.addSecs(-3));

    ASSERT_TRUE(tracker.cleared(clearing("B"), &leg));
    EXPECT_FALSE(leg.inbound);
    EXPECT_EQ(leg.remoteNumber, "0302222");
    EXPECT_EQ(leg.start, clock);

    // An unknown leg still reaches the end handling, without a start.
    AppLogRecorder log;
    ASSERT_TRUE(tracker.cleared(clearing("A"), &leg));
    EXPECT_TRUE(leg.start.isNull());
    EXPECT_EQ(leg.callId, "A");
    EXPECT_TRUE(log.contains("Unexpected line, callId=A, deviceId=201"));
}

TEST_F(CallLegTrackerTest, TimingIsBoundedInCountAndAgeAndWhatLeavesItIsLogged)
{
    AppLogRecorder log;
    const auto evicted = [&log](const std::string& callId) {
        return log.count("CallLegTracker::timedCall; call table full (64 calls, 1048576 bytes), the end action of "
                         "callId=" +
                         callId + " will not run; more leave without a line until the table is half empty");
    };
    const auto expired = [&log](const std::string& callId) {
        return log.count("CallLegTracker::dropExpired; no clearing within 24 h, the end action of callId=" + callId +
                         " will not run");
    };
    for (int i = 0; i < CallLegTracker::MaxTimedCalls + 10; ++i) {
        clock = clock.addSecs(1);
        ASSERT_TRUE(tracker.delivered(inboundCall("C" + std::to_string(i)), roles, &data));
    }
    EXPECT_EQ(tracker.timedCallCount(), CallLegTracker::MaxTimedCalls);
    // The oldest gave way, the first of them with a line; the newest are kept.
    for (int i = 0; i < CallLegTracker::MaxTimedCalls + 10; ++i)
        EXPECT_EQ(evicted("C" + std::to_string(i)), i == 0 ? 1u : 0u) << i;
    EXPECT_EQ(log.count("call table full"), 1u);
    tracker.connectionLost();
    ASSERT_TRUE(tracker.cleared(clearing("C0"), &leg));
    EXPECT_TRUE(leg.start.isNull());
    ASSERT_TRUE(tracker.cleared(clearing("C73"), &leg));
    EXPECT_FALSE(leg.start.isNull());
    EXPECT_EQ(expired("C72"), 0u);

    clock = clock.addSecs(CallLegTracker::MaxTimedCallAgeSecs + 60);
    ASSERT_TRUE(tracker.cleared(clearing("C72"), &leg));
    EXPECT_TRUE(leg.start.isNull());
    EXPECT_EQ(tracker.timedCallCount(), 0);
    EXPECT_EQ(expired("C72"), 1u);
    EXPECT_EQ(expired("C10"), 1u);
    EXPECT_EQ(expired("C73"), 0u) << "cleared in time";
}

TEST_F(CallLegTrackerTest, ActiveLegsAreBoundedAndTheOldestIsForgottenWithALine)
{
    AppLogRecorder log;
    const int extra = 3;
    for (int i = 0; i < CallLegTracker::MaxActiveLegs + extra; ++i)
        ASSERT_TRUE(tracker.delivered(inboundCall("L" + std::to_string(i)), roles, &data));
    EXPECT_EQ(tracker.activeLegCount(), CallLegTracker::MaxActiveLegs);
    // One line for the flood, naming the first leg forgotten.
    EXPECT_EQ(log.count("CallLegTracker::addLine; leg list full (64 legs, 1048576 bytes), forgetting the leg "
                        "callId=L0, deviceId=201; more are forgotten without a line until the list is half empty"),
              1u);
    EXPECT_EQ(log.count("leg list full"), 1u);
    // A forgotten leg's clearing is an unexpected line; a kept one is not.
    ASSERT_TRUE(tracker.cleared(clearing("L0"), &leg));
    EXPECT_TRUE(log.contains("Unexpected line, callId=L0, deviceId=201"));
    ASSERT_TRUE(tracker.cleared(clearing("L3"), &leg));
    EXPECT_FALSE(log.contains("Unexpected line, callId=L3"));
    EXPECT_EQ(leg.remoteNumber, "0301234567");
    // An answer keeps the bound too.
    ASSERT_TRUE(tracker.established(inboundCall("L99"), roles, &data));
    ASSERT_TRUE(tracker.established(inboundCall("L98"), roles, &data));
    EXPECT_EQ(tracker.activeLegCount(), CallLegTracker::MaxActiveLegs);
}

// A server that sends calls without end, with ids as long as a frame allows:
// both tables stay within their bounds in entries and bytes, each with one
// line, and a call after the flood is tracked as usual.
TEST_F(CallLegTrackerTest, AFloodOfLongCallsStaysWithinBothBounds)
{
    const struct
    {
        const char* name;
        size_t idSize;
        int calls;
    } cases[] = {
        {"many calls", 8, 1000},
        {"long ids", 100u << 10, 40},
        {"an id longer than a table", 2u << 20, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallLegTracker calls([this] { return clock; });
        AppLogRecorder log;
        for (int i = 0; i < c.calls; ++i) {
            std::string id = "F" + std::to_string(i);
            id.resize(std::max(c.idSize, id.size()), '-');
            ASSERT_TRUE(calls.delivered(inboundCall(id), roles, &data));
            ASSERT_TRUE(calls.established(inboundCall(id), roles, &data));
            EXPECT_EQ(data.leg.remoteNumber, "0301234567");
            EXPECT_LE(calls.activeLegCount(), CallLegTracker::MaxActiveLegs);
            EXPECT_LE(calls.timedCallCount(), CallLegTracker::MaxTimedCalls);
        }
        EXPECT_LE(size_t(calls.activeLegCount()) * c.idSize, CallLegTracker::ActiveLegBytes);
        EXPECT_LE(size_t(calls.timedCallCount()) * c.idSize * 2, CallLegTracker::TimedCallBytes);
        EXPECT_EQ(log.count("leg list full"), 1u);
        EXPECT_EQ(log.count("call table full"), 1u);

        clock = clock.addSecs(1);
        ASSERT_TRUE(calls.delivered(inboundCall("after"), roles, &data));
        clock = clock.addSecs(30);
        ASSERT_TRUE(calls.cleared(clearing("after"), &leg));
        EXPECT_EQ(leg.start, clock.addSecs(-30));
        EXPECT_EQ(leg.remoteNumber, "0301234567");
    }
}

TEST(CallLegTrackerClock, AgeLimitHoldsToTheMillisecondWhateverTheClocksZone)
{
    const QDateTime utcStart(QDate(2026, 3, 29), QTime(0, 30, 0), Qt::UTC);
    const struct
    {
        const char* name;
        QDateTime start;
        qint64 laterMs;
        bool kept;
    } cases[] = {
        {"utc, exactly a day", utcStart, 86400000, true},
        {"utc, a day and 999 ms", utcStart, 86400999, true},
        {"utc, a day and a second", utcStart, 86401000, false},
        {"utc, clock set back a day and a second", utcStart, -86401000, false},
        {"utc, clock set back an hour", utcStart, -3600000, true},
        // Across a summer-time change of the local zone, the age is still real time.
        {"local, a day", utcStart.toLocalTime(), 86400000, true},
        {"local, a day and a second", utcStart.toLocalTime(), 86401000, false},
        {"offset +05:00, a day and a second", utcStart.toOffsetFromUtc(5 * 3600), 86401000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDateTime clock = c.start;
        CallLegTracker tracker([&clock] { return clock; });
        CallEventData data;
        ASSERT_TRUE(tracker.delivered(inboundCall("A"), {}, &data));
        EXPECT_EQ(data.leg.start, c.start);
        clock = c.start.addMSecs(c.laterMs);
        CallLeg leg;
        ASSERT_TRUE(tracker.cleared(clearing("A"), &leg));
        EXPECT_EQ(!leg.start.isNull(), c.kept);
        if (c.kept) {
            EXPECT_EQ(leg.start, c.start);
        }
    }
}

// A flood of many times the bound, in events or in bytes, while the GUI
// thread handles none: the bound holds, one line for the flood; events go on
// being queued as the GUI thread takes them, and a new flood after the queue
// drained to half is logged again.
TEST(PendingGuiEventsTest, TheQueueToTheGuiThreadIsBoundedAndAFloodIsLoggedOnce)
{
    const struct
    {
        const char* name;
        StoreLimits limits;
        size_t eventBytes;
        size_t kept;
    } cases[] = {
        {"events", {10000, 64u << 20}, 100, 10000},
        {"bytes", {10000, 64u << 20}, 1u << 20, 64},
        {"an event larger than the bound", {100, 1u << 20}, (1u << 20) + 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppLogRecorder log;
        PendingGuiEvents pending("call events", c.limits);
        const size_t flood = c.kept * 3 + 10;
        size_t admitted = 0;
        for (size_t i = 0; i < flood; ++i)
            admitted += pending.admit("delivered event", QStringLiteral("callId=C%1").arg(i), c.eventBytes) ? 1 : 0;
        EXPECT_EQ(admitted, c.kept);
        EXPECT_EQ(pending.pending(), c.kept);
        EXPECT_LE(pending.bytes(), c.limits.bytes);
        EXPECT_EQ(log.count("PendingGuiEvents::admit; " + std::to_string(c.kept) + " call events of " +
                            std::to_string(c.kept * c.eventBytes) +
                            " bytes wait for the GUI thread, the delivered event callId=C" + std::to_string(c.kept) +
                            " is dropped; more are dropped without a line until at most half the bound (" +
                            std::to_string(c.limits.entries) + " events, " + std::to_string(c.limits.bytes) +
                            " bytes) waits"),
                  1u);
        EXPECT_EQ(log.count("is dropped"), 1u);
        if (c.kept == 0)
            continue;

        // The GUI thread takes one: the next one is queued again, unlogged.
        pending.done(c.eventBytes);
        EXPECT_TRUE(pending.admit("cleared event", QStringLiteral("callId=X2"), c.eventBytes));
        EXPECT_FALSE(pending.admit("cleared event", QStringLiteral("callId=X3"), c.eventBytes));
        EXPECT_EQ(log.count("is dropped"), 1u);

        // Drained: the next flood has a line of its own.
        for (size_t i = 0; i < c.kept; ++i)
            pending.done(c.eventBytes);
        EXPECT_EQ(pending.pending(), 0u);
        for (size_t i = 0; i <= c.kept; ++i)
            pending.admit("established event", QStringLiteral("callId=Y%1").arg(i), c.eventBytes);
        EXPECT_EQ(log.count("is dropped"), 2u);
    }
}

// ---- the global call id ------------------------------------------------------

TEST(GlobalCallId, DecimalFormTable)
{
    const struct
    {
        const char* id;
        const char* expected;
    } cases[] = {
        {"00001-01-00001-001", "275951652865"},
        // Lower-case letters in the first group add nothing.
        {"0000a-01-00001-001", "1073745921"},
        // Bit 19 of the third group makes the low part negative.
        {"00000-00-80000-000", "-2147483648"},
        // A sign in a group is read as strtol reads it.
        {"00001--1-00001-001", "-1073737727"},
        {"ZZZZZ-FF-FFFFF-FFF", "-1"},
        {"K0000-00-00000-000", "-9212957462716481536"},
        {"ZZZZZ-01-00001-001", "-1825928447726186495"},
        {"00001-0x-0x1FF-fff", "-2088961"},
        {"     -  -     -   ", "0"},
        // The second group runs through the third: the last one reads nothing.
        {"00001-  -FFFFF-001", "-1125623955189760"},
        // Not the 18-character form: unchanged.
        {"00001-01-00001-0012", "00001-01-00001-0012"},
        {"00001-01-00001-01", "00001-01-00001-01"},
        {"00001x01-00001-001", "00001x01-00001-001"},
        {"00001-01x00001-001", "00001-01x00001-001"},
        {"00001-01-00001x001", "00001-01-00001x001"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallLegTracker::globalCallIdToNumber(QString::fromLatin1(c.id)), QString::fromLatin1(c.expected))
            << c.id;
    // A character outside ASCII is no digit: the third group stops before
    // it, and the last one starts at the dash and reads -1.
    EXPECT_EQ(CallLegTracker::globalCallIdToNumber(QString::fromUtf8("0000\xc3\x9c-01-0000\xc3\x9c-001")), "-1");
}

} // namespace
