#include "protocol/connector/RequestsInFlight.h"
#include "protocol/connector/Frame.h"

#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

AsyncPacketInfo entryWithTime(time_t time)
{
    AsyncPacketInfo info;
    info.time = time;
    info.callback = [](_AsyncResponseParams&) {};
    return info;
}

bool hold(RequestsInFlight& requests, int invokeId, time_t time = 0)
{
    return requests.addAndSend(invokeId, entryWithTime(time), [] { return true; });
}

} // namespace

TEST(RequestsInFlightTest, InvokeIdsRiseWrapBelowTheEventIdAndSkipHeldOnes)
{
    RequestsInFlight requests;
    EXPECT_EQ(requests.nextInvokeId(), 0);
    EXPECT_EQ(requests.nextInvokeId(true), 1); // a caller waits for its answer
    ASSERT_TRUE(hold(requests, 2));
    ASSERT_TRUE(hold(requests, 3));
    EXPECT_EQ(requests.nextInvokeId(), 4);
    for (int id = 5; id < Frame::EventInvokeId - 1; ++id)
        requests.nextInvokeId();
    EXPECT_EQ(requests.nextInvokeId(), Frame::EventInvokeId - 1);
    // 9999 belongs to events; 0 is free again, 1 is awaited, 2 and 3 are held.
    EXPECT_EQ(requests.nextInvokeId(), 0);
    EXPECT_EQ(requests.nextInvokeId(), 4);
    requests.forgetAnswer(1);
    for (int id = 5; id < Frame::EventInvokeId; ++id)
        requests.nextInvokeId();
    EXPECT_EQ(requests.nextInvokeId(), 0);
    EXPECT_EQ(requests.nextInvokeId(), 1) << "no longer awaited";
}

TEST(RequestsInFlightTest, EntriesAreTakenOnceAndAFailedSendLeavesNone)
{
    RequestsInFlight requests;
    EXPECT_FALSE(requests.addAndSend(7, entryWithTime(70), [] { return false; }));
    EXPECT_EQ(requests.pendingCount(), 0u);
    AsyncPacketInfo info;
    EXPECT_FALSE(requests.take(7, info));

    ASSERT_TRUE(hold(requests, 7, 70));
    ASSERT_TRUE(hold(requests, 8, 80));
    ASSERT_TRUE(requests.take(7, info));
    EXPECT_EQ(info.time, 70);
    EXPECT_FALSE(requests.take(7, info));
    EXPECT_EQ(requests.pendingCount(), 1u);
}

TEST(RequestsInFlightTest, TakeAllHandsOutEveryEntryAndEmptiesTheMap)
{
    RequestsInFlight requests;
    ASSERT_TRUE(hold(requests, 5, 50));
    ASSERT_TRUE(hold(requests, 1, 10));
    const std::deque<AsyncPacketInfo> all = requests.takeAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].time + all[1].time, 60);
    EXPECT_EQ(requests.pendingCount(), 0u);
    EXPECT_TRUE(requests.takeAll().empty());
}

TEST(RequestsInFlightTest, AStoredAnswerIsHandedToItsWaiterOnlyAndOnce)
{
    ProtocolLogCapture log;
    RequestsInFlight requests;
    const int awaited = requests.nextInvokeId(true);
    const int other = requests.nextInvokeId(true);
    EXPECT_TRUE(requests.putAnswer(MakeFrame("<a/>", awaited)));
    EXPECT_EQ(requests.storedAnswerCount(), 1u);
    std::string frame;
    EXPECT_FALSE(requests.waitAnswer(other, frame, std::chrono::milliseconds(1)));
    ASSERT_TRUE(requests.waitAnswer(awaited, frame, std::chrono::seconds(10)));
    EXPECT_EQ(FrameText(frame), "<a/>");
    EXPECT_TRUE(log.sink().contains("Invoke id found before wait invokeId=" + std::to_string(awaited)));
    // Both waits are over: their ids keep nothing.
    EXPECT_FALSE(requests.putAnswer(MakeFrame("<again/>", awaited)));
    EXPECT_FALSE(requests.putAnswer(MakeFrame("<late/>", other)));
    EXPECT_EQ(requests.storedAnswerCount(), 0u);
    EXPECT_FALSE(requests.waitAnswer(awaited, frame, std::chrono::milliseconds(1)));
}

// A waiter that is never woken outlives the test's time-out and fails it.
TEST(RequestsInFlightTest, AnAnswerFromAnotherThreadWakesItsWaiter)
{
    RequestsInFlight requests;
    const int other = requests.nextInvokeId(true);
    const int mine = requests.nextInvokeId(true);
    std::string frame;
    bool found = false;
    std::thread waiter([&] { found = requests.waitAnswer(mine, frame, std::chrono::minutes(10)); });
    requests.putAnswer(MakeFrame("<other/>", other)); // wakes it; not its answer
    requests.putAnswer(MakeFrame("<mine/>", mine));
    waiter.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(FrameText(frame), "<mine/>");
}

TEST(RequestsInFlightTest, StoppedWaitsEndAtOnceAndStayEnded)
{
    RequestsInFlight requests;
    const int id = requests.nextInvokeId(true);
    std::string frame;
    bool found = true;
    std::thread waiter([&] { found = requests.waitAnswer(id, frame, std::chrono::minutes(10)); });
    requests.stopWaits();
    waiter.join();
    EXPECT_FALSE(found);
    // An answer after the stop is not handed out any more.
    requests.putAnswer(MakeFrame("<late/>", id));
    EXPECT_FALSE(requests.waitAnswer(id, frame, std::chrono::minutes(10)));
}

// An answer to an id that nobody awaits is dropped at once. A run of them
// costs the log one line, which masks its secrets, and one count once an
// answer that a request or a caller waits for ends the run; a run of one
// needs no count.
TEST(RequestsInFlightTest, AnswersNobodyAwaitsAreDroppedWithOneLinePerRun)
{
    ProtocolLogCapture log;
    RequestsInFlight requests;
    const std::string count = "Answers nobody waits for: 4 dropped in a row, only the first with its line";
    for (size_t run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (int id : {0, 5, 5, 9998})
            EXPECT_FALSE(requests.putAnswer(MakeFrame("<stale><password>hunter2</password></stale>", id)));
        EXPECT_EQ(requests.storedAnswerCount(), 0u);
        EXPECT_EQ(log.sink().count("Answer nobody waits for, dropped"), run);
        EXPECT_EQ(log.sink().count(count), run - 1);
        if (run == 1) {
            const int awaited = requests.nextInvokeId(true);
            EXPECT_TRUE(requests.putAnswer(MakeFrame("<a/>", awaited)));
            std::string frame;
            EXPECT_TRUE(requests.waitAnswer(awaited, frame, std::chrono::seconds(10)));
        } else {
            ASSERT_TRUE(hold(requests, 7));
            AsyncPacketInfo info;
            EXPECT_TRUE(requests.take(7, info));
        }
        EXPECT_EQ(log.sink().count(count), run);
    }
    EXPECT_EQ(log.sink().count("Answer nobody waits for, dropped <0> - <stale><password>*******</password>"), 2u);
    EXPECT_FALSE(log.sink().contains("hunter2"));

    EXPECT_FALSE(requests.putAnswer(MakeFrame("<keepalive/>", 3)));
    requests.stopWaits();
    EXPECT_EQ(log.sink().count("Answer nobody waits for, dropped <3> - <keepalive/>"), 1u);
    EXPECT_EQ(log.sink().count("Answers nobody waits for:"), 2u);
}

// The answer a caller waits for came, but could not be kept: the caller is
// woken at once and gets an empty frame, instead of waiting out its time.
TEST(RequestsInFlightTest, ALostAnswerEndsItsWaitAtOnceWithAnEmptyFrame)
{
    RequestsInFlight requests;
    const int id = requests.nextInvokeId(true);
    EXPECT_FALSE(requests.answerLost(id + 1)) << "nobody waits for it";
    std::string frame = "left over";
    bool found = false;
    std::thread waiter([&] { found = requests.waitAnswer(id, frame, std::chrono::minutes(10)); });
    EXPECT_TRUE(requests.answerLost(id));
    waiter.join();
    EXPECT_TRUE(found);
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(requests.storedAnswerCount(), 0u);
    // Its wait is over: a late copy of the answer is kept for nobody.
    EXPECT_FALSE(requests.putAnswer(MakeFrame("<late/>", id)));
}
