/*
 * Checks that SIGTERM and SIGINT become a Qt signal, emitted later from the event loop of the
 * notifier's thread. The tests raise real signals, so an active notifier must exist first, or the
 * default action would end the test program. Signal handlers belong to the whole process, which is
 * why one notifier is active at a time and its destruction puts the earlier handlers back.
 */
#include "platform/TerminationSignalNotifier.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <thread>

using platform::TerminationSignalNotifier;

namespace {

// A signal handler may portably write only a few types, and volatile sig_atomic_t is one of them.
volatile std::sig_atomic_t previousHandlerRan = 0;

extern "C" void recordSignal(int)
{
    previousHandlerRan = 1;
}

} // namespace

TEST(TerminationSignalNotifierTest, SigtermAndSigintArriveAsQtSignalsInOrder)
{
    TerminationSignalNotifier notifier;
    ASSERT_TRUE(notifier.isActive());
    QSignalSpy requests(&notifier, &TerminationSignalNotifier::terminationRequested);

    // Delivered synchronously to this thread; the Qt signal waits for the event loop.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(requests.count(), 0);
    ASSERT_TRUE(requests.wait(10000));
    // One wait can see one or both emissions. Waiting again after both had come would time out, so
    // the count is checked first.
    while (requests.count() < 2)
        ASSERT_TRUE(requests.wait(10000));

    EXPECT_EQ(requests.at(0).at(0).toInt(), SIGTERM);
    EXPECT_EQ(requests.at(1).at(0).toInt(), SIGINT);
}

TEST(TerminationSignalNotifierTest, SignalTakenOnAnotherThreadArrivesOnTheOwnersThread)
{
    TerminationSignalNotifier notifier;
    ASSERT_TRUE(notifier.isActive());
    QThread* receivingThread = nullptr;
    // A direct connection runs the lambda on the emitting thread, so the recorded thread is the
    // one that emitted the signal.
    QObject::connect(
        &notifier, &TerminationSignalNotifier::terminationRequested, &notifier,
        [&receivingThread] { receivingThread = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy requests(&notifier, &TerminationSignalNotifier::terminationRequested);

    // raise() runs the handler on the thread that calls it.
    std::thread worker([] { std::raise(SIGTERM); });
    // After the join the handler has finished, and the notification is still pending for this
    // thread's event loop.
    worker.join();
    ASSERT_TRUE(requests.wait(10000));
    EXPECT_EQ(receivingThread, notifier.thread());
}

TEST(TerminationSignalNotifierTest, OneInstanceAtATime)
{
    auto first = std::make_unique<TerminationSignalNotifier>();
    EXPECT_TRUE(first->isActive());
    TerminationSignalNotifier second;
    EXPECT_FALSE(second.isActive());
    // The second notifier stays inactive, so the first one's end leaves the place free for the
    // third.
    first.reset();
    TerminationSignalNotifier third;
    EXPECT_TRUE(third.isActive());
}

TEST(TerminationSignalNotifierTest, DestructionRestoresThePreviousHandlers)
{
    struct sigaction record = {};
    record.sa_handler = recordSignal;
    sigemptyset(&record.sa_mask);
    // Keeps the handler from before the test, so that the last call can put it back.
    struct sigaction original = {};
    ASSERT_EQ(::sigaction(SIGTERM, &record, &original), 0);

    {
        TerminationSignalNotifier notifier;
        ASSERT_TRUE(notifier.isActive());
    }
    // Cleared just before the raise, so a 1 can only come from this signal.
    previousHandlerRan = 0;
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(previousHandlerRan, 1);

    ::sigaction(SIGTERM, &original, nullptr);
}
