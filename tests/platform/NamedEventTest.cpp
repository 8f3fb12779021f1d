/*
 * Checks the contract of a named event within one process and across two. A signal is kept until
 * one wait takes it, and an interrupt stays in force for later waits. Opening by name succeeds
 * only while some process holds the event, so the tests control holders through block scope or by
 * killing a child. Each test runs on its own fixture, and so gets its own runtime folder.
 */
#include "platform/NamedEvent.h"

#include "support/ChildProcess.h"
#include "support/PrivateRuntimeDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using platform::NamedEvent;
using Clock = std::chrono::steady_clock;

namespace {

class NamedEventTest : public testing::Test
{
protected:
    PrivateRuntimeDir m_runtime;
};

} // namespace

TEST_F(NamedEventTest, SignalGivenBeforeTheWaitIsKeptAndTakenOnce)
{
    auto event = NamedEvent::create("Ready");
    ASSERT_TRUE(event);
    // Two signals before anyone waits: one wake-up, as with an auto-reset event.
    EXPECT_TRUE(event->set());
    EXPECT_TRUE(event->set());
    EXPECT_EQ(event->wait(5000), NamedEvent::WaitResult::Signalled);
    EXPECT_EQ(event->wait(20), NamedEvent::WaitResult::TimedOut);
}

TEST_F(NamedEventTest, WaitWithoutSignalTimesOutNoSoonerThanAsked)
{
    auto event = NamedEvent::create("Quiet");
    ASSERT_TRUE(event);
    // The lower bound is exact and the upper one has five seconds of slack for a busy machine: a
    // wait of 150 must last at least 150 ms and less than 5150 ms.
    for (const int timeoutMs : {0, 1, 150}) {
        const auto start = Clock::now();
        EXPECT_EQ(event->wait(timeoutMs), NamedEvent::WaitResult::TimedOut);
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, std::chrono::milliseconds(timeoutMs)) << timeoutMs;
        EXPECT_LT(elapsed, std::chrono::milliseconds(timeoutMs + 5000)) << timeoutMs;
    }
}

TEST_F(NamedEventTest, OpeningNeedsALiveHolder)
{
    EXPECT_FALSE(NamedEvent::open("NeverCreated"));
    {
        // Starts as the opposite of the expected answer, so the check fails if create() leaves it
        // unwritten.
        bool existed = true;
        auto first = NamedEvent::create("Held", &existed);
        ASSERT_TRUE(first);
        EXPECT_FALSE(existed);
        auto second = NamedEvent::create("Held", &existed);
        ASSERT_TRUE(second);
        EXPECT_TRUE(existed);
        auto opened = NamedEvent::open("Held");
        ASSERT_TRUE(opened);
        EXPECT_TRUE(opened->set());
        EXPECT_EQ(first->wait(5000), NamedEvent::WaitResult::Signalled);
    }
    // Its holders have gone; the FIFO left behind is no event.
    EXPECT_FALSE(NamedEvent::open("Held"));
    bool existed = true;
    EXPECT_TRUE(NamedEvent::create("Held", &existed));
    EXPECT_FALSE(existed);
}

TEST_F(NamedEventTest, NamesThatLeaveTheRuntimeFolderAreRefused)
{
    for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_FALSE(NamedEvent::create(name)) << name;
        EXPECT_FALSE(NamedEvent::open(name)) << name;
    }
}

TEST_F(NamedEventTest, InterruptEndsAWaitWithoutTimeOut)
{
    auto event = NamedEvent::create("Stop");
    ASSERT_TRUE(event);
    // The interrupt may come before or after this thread enters its wait, and must end the wait in
    // both cases.
    auto waiter = std::async(std::launch::async, [&] { return event->wait(-1); });
    event->interrupt();
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), NamedEvent::WaitResult::Interrupted);
    // The stop holds for later waits too.
    EXPECT_EQ(event->wait(5000), NamedEvent::WaitResult::Interrupted);
}

TEST_F(NamedEventTest, SignalCrossesProcesses)
{
    auto event = NamedEvent::create("LyncDataEvent");
    ASSERT_TRUE(event);
    // The event is created before the child starts, since open() needs a live holder. The child
    // reports through its exit code.
    ChildProcess child([](const auto&) {
        auto opened = NamedEvent::open("LyncDataEvent");
        return opened && opened->set() ? 0 : 1;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(event->wait(10000), NamedEvent::WaitResult::Signalled);
    EXPECT_EQ(child.exitCode(), 0);
}

TEST_F(NamedEventTest, EventOfAKilledHolderCannotBeOpened)
{
    ChildProcess child([](const auto& tell) {
        auto event = NamedEvent::create("Orphan");
        tell(event ? 'y' : 'n');
        ChildProcess::waitForParent();
        return 0;
    });
    ASSERT_EQ(child.hear(), 'y');
    // The handle opened here is a temporary, gone at the end of the statement, so the child is the
    // last holder when it is killed.
    EXPECT_TRUE(NamedEvent::open("Orphan"));
    child.kill();
    EXPECT_FALSE(NamedEvent::open("Orphan"));
}
