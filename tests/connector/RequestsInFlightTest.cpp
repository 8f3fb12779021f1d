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
    EXPECT_EQ(requests.nextInvokeId(), 1);
    ASSERT_TRUE(hold(requests, 2));
    ASSERT_TRUE(hold(requests, 3));
    EXPECT_EQ(requests.nextInvokeId(), 4);
    for (int id = 5; id < Frame::EventInvokeId - 1; ++id)
        requests.nextInvokeId();
    EXPECT_EQ(requests.nextInvokeId(), Frame::EventInvokeId - 1);
    // 9999 belongs to events; 0 and 1 are free again, 2 and 3 are still held.
    EXPECT_EQ(requests.nextInvokeId(), 0);
    EXPECT_EQ(requests.nextInvokeId(), 1);
    EXPECT_EQ(requests.nextInvokeId(), 4);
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

TEST(RequestsInFlightTest, AStoredAnswerIsHandedToItsWaiterOnly)
{
    ProtocolLogCapture log;
    RequestsInFlight requests;
    requests.putAnswer(MakeFrame("<a/>", 12));
    std::string frame;
    EXPECT_FALSE(requests.waitAnswer(13, frame, std::chrono::milliseconds(1)));
    ASSERT_TRUE(requests.waitAnswer(12, frame, std::chrono::seconds(10)));
    EXPECT_EQ(FrameText(frame), "<a/>");
    EXPECT_TRUE(log.sink().contains("Invoke id found before wait invokeId=12"));
    EXPECT_FALSE(requests.waitAnswer(12, frame, std::chrono::milliseconds(1)));
}

// A waiter that is never woken outlives the test's time-out and fails it.
TEST(RequestsInFlightTest, AnAnswerFromAnotherThreadWakesItsWaiter)
{
    RequestsInFlight requests;
    std::string frame;
    bool found = false;
    std::thread waiter([&] { found = requests.waitAnswer(3, frame, std::chrono::minutes(10)); });
    requests.putAnswer(MakeFrame("<other/>", 4)); // wakes it; not its answer
    requests.putAnswer(MakeFrame("<mine/>", 3));
    waiter.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(FrameText(frame), "<mine/>");
}

TEST(RequestsInFlightTest, StoppedWaitsEndAtOnceAndStayEnded)
{
    RequestsInFlight requests;
    std::string frame;
    bool found = true;
    std::thread waiter([&] { found = requests.waitAnswer(3, frame, std::chrono::minutes(10)); });
    requests.stopWaits();
    waiter.join();
    EXPECT_FALSE(found);
    // An answer stored after the stop is not handed out any more.
    requests.putAnswer(MakeFrame("<late/>", 3));
    EXPECT_FALSE(requests.waitAnswer(3, frame, std::chrono::minutes(10)));
}

TEST(RequestsInFlightTest, AStaleAnswerUnderANewIdIsDroppedWithALogLine)
{
    ProtocolLogCapture log;
    RequestsInFlight requests;
    requests.putAnswer(MakeFrame("<stale><password>hunter2</password></stale>", 0));
    EXPECT_EQ(requests.nextInvokeId(), 0);
    EXPECT_TRUE(log.sink().contains("Unexpected existed response before request, clean it, invokeId=0"));
    EXPECT_FALSE(log.sink().contains("hunter2"));
    std::string frame;
    EXPECT_FALSE(requests.waitAnswer(0, frame, std::chrono::milliseconds(1)));
}
