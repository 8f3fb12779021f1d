#include "app/core/SessionMutex.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// A second thread that waits for the mutex until the test cancels it; each
// call of its cancel check is counted, so the test can see a wake-up arrive.
class Waiter
{
public:
    explicit Waiter(SessionMutex& mutex)
        : m_mutex(mutex)
    {
        std::packaged_task<bool()> task([this] {
            return m_mutex.lock([this] {
                ++checks;
                return cancelled.load();
            });
        });
        result = task.get_future();
        m_thread = std::thread(std::move(task));
    }
    ~Waiter()
    {
        cancelled = true;
        m_mutex.wakeWaiters();
        m_thread.join();
    }

    bool done() const { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    bool outcome() { return result.wait_for(std::chrono::seconds(10)) == std::future_status::ready && result.get(); }

    std::atomic<bool> cancelled{false};
    std::atomic<int> checks{0};
    std::future<bool> result;

private:
    SessionMutex& m_mutex;
    std::thread m_thread;
};

} // namespace

// A waiter is woken, not left to poll: a wake-up without a cancel leaves it
// waiting, one with a cancel ends the wait without taking the mutex.
TEST(SessionMutexTest, CancelledWaitEndsWithoutTheMutex)
{
    SessionMutex mutex;
    mutex.lock();
    Waiter waiter(mutex);
    ASSERT_TRUE(waitUntil([&] { return waiter.checks.load() >= 1; }));

    const int before = waiter.checks.load();
    mutex.wakeWaiters();
    ASSERT_TRUE(waitUntil([&] { return waiter.checks.load() > before; }));
    EXPECT_FALSE(waiter.done()) << "a wake-up without a cancel keeps the wait";

    waiter.cancelled = true;
    mutex.wakeWaiters();
    EXPECT_FALSE(waiter.outcome());
    EXPECT_FALSE(mutex.tryLock()) << "still the first holder's";
    mutex.unlock();
    EXPECT_TRUE(mutex.tryLock()) << "the cancelled waiter took nothing";
    mutex.unlock();
}

TEST(SessionMutexTest, WaiterTakesTheMutexWhenItIsReleased)
{
    SessionMutex mutex;
    mutex.lock();
    Waiter waiter(mutex);
    ASSERT_TRUE(waitUntil([&] { return waiter.checks.load() >= 1; }));
    EXPECT_FALSE(waiter.done());

    mutex.unlock();
    EXPECT_TRUE(waiter.outcome());
    EXPECT_FALSE(mutex.tryLock()) << "held by the waiter now";
    mutex.unlock();
}

// An attempt cancelled before its turn never takes a free mutex.
TEST(SessionMutexTest, CancelledBeforeTheWaitTakesNothing)
{
    SessionMutex mutex;
    EXPECT_FALSE(mutex.lock([] { return true; }));
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
}

// The count shows exactly the callers blocked in either lock(): it rises as
// they wait and falls as each gives up or takes the mutex; a caller that
// finds it free is never counted.
TEST(SessionMutexTest, WaitingCountShowsTheBlockedCallers)
{
    SessionMutex mutex;
    EXPECT_TRUE(mutex.lock([] { return false; }));
    EXPECT_EQ(mutex.waitingCount(), 0) << "took a free mutex without waiting";

    std::atomic<bool> plainTookIt{false};
    std::thread plain([&] {
        mutex.lock();
        plainTookIt = true;
    });
    {
        Waiter cancellable(mutex);
        ASSERT_TRUE(waitUntil([&] { return mutex.waitingCount() == 2; }));

        cancellable.cancelled = true;
        mutex.wakeWaiters();
        EXPECT_FALSE(cancellable.outcome());
        EXPECT_EQ(mutex.waitingCount(), 1) << "the cancelled waiter is gone, the plain one waits";
    }
    EXPECT_FALSE(plainTookIt.load());

    mutex.unlock();
    plain.join();
    EXPECT_TRUE(plainTookIt.load());
    EXPECT_EQ(mutex.waitingCount(), 0);
    EXPECT_FALSE(mutex.tryLock()) << "held by the plain waiter now";
    mutex.unlock();
}
