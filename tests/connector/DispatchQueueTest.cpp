// The dispatch queue is bounded: a server that floods faster than the
// handlers run is held back (the reader waits for room) instead of growing
// the process or losing frames.
#include "protocol/connector/Frame.h"
#include "protocol/connector/ThreadQueue.h"

#include "protocol/connector/AsyncResponseParams.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A dispatch function that holds the thread in its first item until
// released. It records each item's invoke id, -1 for an item without frame.
class HeldDispatch
{
public:
    void operator()(ThreadQueue::Item& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ids.push_back(item.frame.empty() ? -1 : ReadInvokeId(item.frame));
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
    }
    bool waitForCount(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_ids.size() >= count; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    std::vector<int> ids()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ids;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_ids;
    bool m_released = false;
};

ThreadQueue::Item itemWithId(int id)
{
    ThreadQueue::Item item;
    item.frame = MakeFrame("<a/>", id);
    return item;
}

// A dispatch function that records what happens on the dispatch thread, in
// order ("d<id>" for a frame, "trim" for a heap trim), and holds the thread
// in every frame with id HoldId until the test lets it pass.
class Turnstile
{
public:
    static constexpr int HoldId = 9000;

    void operator()(ThreadQueue::Item& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int id = ReadInvokeId(item.frame);
        m_record.push_back("d" + std::to_string(id));
        m_changed.notify_all();
        if (id != HoldId)
            return;
        const int mine = m_arrived++;
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_passed > mine; });
    }
    void trim()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_record.push_back("trim");
        m_changed.notify_all();
    }
    // Waits until the thread holds in the next hold frame.
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_arrived > m_passed; });
    }
    void pass()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_passed;
        m_changed.notify_all();
    }
    bool waitFor(size_t entries)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_record.size() >= entries; });
    }
    std::vector<std::string> record()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_record;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_record;
    int m_arrived = 0;
    int m_passed = 0;
};

ThreadQueue::Item itemOf(int id, size_t bodySize)
{
    ThreadQueue::Item item;
    item.frame = MakeFrame("<a>" + std::string(bodySize, 'a') + "</a>", id);
    return item;
}

} // namespace

// Full by its frames or by their bytes, the queue admits no frame until the
// dispatch thread has brought it back under half; then the reader is told
// once, and everything pushed is handled in order. An empty queue admits a
// frame of any size, so a reader never waits for nothing. Each flood costs
// the log one line when reading is first held and one once the queue is
// empty again.
TEST(DispatchQueue, AFullQueueAdmitsNoFrameUntilItIsBackUnderHalf)
{
    const size_t frameSize = itemOf(1, 100).frame.size();
    const struct
    {
        const char* name;
        size_t items;
        size_t bytes;
        std::string full;
    } cases[] = {
        {"frames", 10, ThreadQueue::DefaultMaxBytes, "Dispatch queue full (10 frames)"},
        {"bytes", ThreadQueue::DefaultMaxItems, 10 * frameSize,
         "Dispatch queue full (" + std::to_string(10 * frameSize) + " bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolLogCapture log;
        Turnstile turnstile;
        std::atomic<int> roomAgain{0};
        ThreadQueue queue([&](ThreadQueue::Item& item) { turnstile(item); }, c.items, c.bytes,
                          platform::HeapTrimWatermark::Trim(), [&] { ++roomAgain; });
        EXPECT_TRUE(queue.admits(c.bytes + 1)) << "an empty queue admits any frame";
        std::vector<std::string> expected;
        for (int flood = 1; flood <= 2; ++flood) {
            ASSERT_TRUE(queue.push(itemOf(Turnstile::HoldId, 100)));
            expected.push_back("d" + std::to_string(Turnstile::HoldId));
            ASSERT_TRUE(turnstile.waitHeld());
            // Ten frames fill it; the dispatch thread holds again in the
            // fourth (six left) and in the sixth (four left).
            for (int i = 0; i < 10; ++i) {
                ASSERT_TRUE(queue.admits(frameSize)) << i;
                const int id = i == 3 || i == 5 ? Turnstile::HoldId : i;
                ASSERT_TRUE(queue.push(itemOf(id, 100)));
                expected.push_back("d" + std::to_string(id));
            }
            EXPECT_FALSE(queue.admits(frameSize));
            EXPECT_FALSE(queue.admits(1)) << "refused once, none until under half";
            EXPECT_EQ(queue.highWater().entries, 10u);
            EXPECT_EQ(queue.highWater().bytes, 10 * frameSize);
            EXPECT_EQ(log.sink().count(c.full + ": reading from the server waits until it is back under half"),
                      size_t(flood));

            turnstile.pass();
            ASSERT_TRUE(turnstile.waitHeld());
            EXPECT_EQ(queue.size(), 6u);
            EXPECT_FALSE(queue.admits(frameSize)) << "six of ten is not under half";
            EXPECT_EQ(roomAgain.load(), flood - 1);
            turnstile.pass();
            ASSERT_TRUE(turnstile.waitHeld());
            EXPECT_EQ(queue.size(), 4u);
            EXPECT_EQ(roomAgain.load(), flood) << "told once";
            EXPECT_TRUE(queue.admits(frameSize));
            turnstile.pass();
            ASSERT_TRUE(turnstile.waitFor(expected.size()));
            // Logged as the last frame was taken, before it was handled.
            EXPECT_EQ(log.sink().count("Dispatch queue empty again: reading from the server waited 1 times for it, "
                                       "no frame dropped"),
                      size_t(flood));
        }
        EXPECT_EQ(turnstile.record(), expected) << "nothing dropped, in order";
        EXPECT_EQ(log.sink().count("Dispatch queue full"), 2u);
        EXPECT_EQ(roomAgain.load(), 2);
    }
}

// Items without frame (answers that fail their request) go in whatever the
// bound says: there is at most one per request in flight.
TEST(DispatchQueue, AnAnswerWithoutItsFrameGoesInPastTheBound)
{
    HeldDispatch held;
    ThreadQueue queue([&](ThreadQueue::Item& item) { held(item); }, 2);
    ASSERT_TRUE(queue.push(itemWithId(1)));
    ASSERT_TRUE(held.waitForCount(1));
    ASSERT_TRUE(queue.push(itemWithId(2)));
    ASSERT_TRUE(queue.push(itemWithId(3)));
    EXPECT_FALSE(queue.admits(0));
    ThreadQueue::Item failed;
    failed.info.callback = [](_AsyncResponseParams&) {};
    EXPECT_TRUE(queue.push(std::move(failed)));
    EXPECT_EQ(queue.size(), 3u);
    held.release();
    ASSERT_TRUE(held.waitForCount(4));
    EXPECT_EQ(held.ids(), (std::vector<int>{1, 2, 3, -1}));
}

// The connection failed while the thread handles a frame and reading waits:
// queued answers stay in their place without their frames, so their requests
// fail; queued events go, counted; the failures handed over follow.
TEST(DispatchQueue, FinishingKeepsEveryQueuedAnswerAndDropsEvents)
{
    ProtocolLogCapture log;
    std::mutex mutex;
    std::vector<std::pair<time_t, bool>> dispatched; // the item's tag, whether it had a frame
    HeldDispatch held;
    ThreadQueue queue(
        [&](ThreadQueue::Item& item) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                dispatched.emplace_back(item.info.time, !item.frame.empty());
            }
            if (item.info.time == 1)
                held(item);
        },
        2);
    const auto tagged = [](time_t tag, bool withCallback, bool withFrame) {
        ThreadQueue::Item item;
        item.info.time = tag;
        if (withCallback)
            item.info.callback = [](_AsyncResponseParams&) {};
        if (withFrame)
            item.frame = MakeFrame("<x/>", static_cast<int>(tag));
        return item;
    };
    ASSERT_TRUE(queue.push(tagged(1, false, true)));
    ASSERT_TRUE(held.waitForCount(1));
    ASSERT_TRUE(queue.push(tagged(2, true, true)));  // an answer
    ASSERT_TRUE(queue.push(tagged(3, false, true))); // an event
    ASSERT_TRUE(queue.push(tagged(4, true, true)));  // an answer
    EXPECT_FALSE(queue.admits(1)) << "reading waits for it";
    std::deque<ThreadQueue::Item> last;
    last.push_back(tagged(5, true, false)); // a request in flight
    auto finished = std::async(std::launch::async, [&] { queue.finishWith(std::move(last)); });
    const bool takenOver = log.sink().waitFor("Dispatch queue finishing: 2 queued answers fail, 1 queued frames "
                                              "dropped, reading from the server had waited 1 times for it");
    const size_t bytesThen = queue.bytes();
    held.release();
    finished.wait();
    ASSERT_TRUE(takenOver);
    EXPECT_FALSE(log.sink().contains("no frame dropped"));
    EXPECT_EQ(bytesThen, 0u);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(dispatched, (std::vector<std::pair<time_t, bool>>{{1, true}, {2, false}, {4, false}, {5, false}}));
}

// A stop drops what is queued at once; the item in progress finishes, nothing
// after it runs, and nothing more is taken in. One line counts the frames
// left unhandled, also after reading has waited for the queue, where no line
// may claim that no frame was dropped.
TEST(DispatchQueue, AStopDropsTheQueueAtOnceAndSaysHowManyItLeft)
{
    const std::string left = "Dispatch queue stopped: 98 queued frames left unhandled";
    const struct
    {
        const char* name;
        size_t limit;
        std::string line;
    } cases[] = {
        {"within the bound", ThreadQueue::DefaultMaxItems, left},
        {"reading waited", 98, left + ", reading from the server had waited 1 times for it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolLogCapture log;
        HeldDispatch held;
        {
            ThreadQueue queue([&](ThreadQueue::Item& item) { held(item); }, c.limit);
            ASSERT_TRUE(queue.push(itemWithId(1)));
            ASSERT_TRUE(held.waitForCount(1));
            for (int id = 2; id < 100; ++id)
                ASSERT_TRUE(queue.push(itemWithId(id)));
            EXPECT_EQ(queue.admits(1), c.limit == ThreadQueue::DefaultMaxItems);
            queue.stop();
            EXPECT_EQ(queue.size(), 0u);
            EXPECT_EQ(queue.bytes(), 0u);
            EXPECT_FALSE(queue.push(itemWithId(100)));
            held.release();
        }
        EXPECT_EQ(held.ids(), std::vector<int>{1});
        EXPECT_EQ(log.sink().count(left), 1u);
        EXPECT_TRUE(log.sink().contains(c.line));
        EXPECT_EQ(log.sink().contains("had waited"), c.limit != ThreadQueue::DefaultMaxItems);
        EXPECT_FALSE(log.sink().contains("no frame dropped"));
        EXPECT_FALSE(log.sink().contains("empty again"));
    }
}

// Frames each too small to be given back on their own: once a queue that
// held at least 1 MiB of them has drained, the heap is trimmed, once; a
// queue that stayed low is not trimmed at all.
TEST(DispatchQueue, TheHeapIsTrimmedOnceAQueueThatHeldManyBytesHasDrained)
{
    Turnstile turnstile;
    {
        ThreadQueue queue([&](ThreadQueue::Item& item) { turnstile(item); }, ThreadQueue::DefaultMaxItems,
                          ThreadQueue::DefaultMaxBytes, [&] { turnstile.trim(); });
        std::vector<std::string> expected;
        const auto burst = [&](int frames, size_t bodySize, bool trimmed) {
            ASSERT_TRUE(queue.push(itemOf(Turnstile::HoldId, 0)));
            expected.push_back("d" + std::to_string(Turnstile::HoldId));
            ASSERT_TRUE(turnstile.waitHeld());
            for (int i = 0; i < frames; ++i) {
                ASSERT_TRUE(queue.push(itemOf(i, bodySize)));
                expected.push_back("d" + std::to_string(i));
            }
            if (trimmed)
                expected.push_back("trim");
            turnstile.pass();
            ASSERT_TRUE(turnstile.waitFor(expected.size()));
        };
        burst(20, 64 * 1024, true); // 1.25 MiB
        burst(3, 64 * 1024, false);
        burst(200, 1000, false);
        burst(40, 32 * 1024, true);
        // Destroyed with the queue empty: any trim it was going to make is made.
        EXPECT_EQ(turnstile.record(), expected);
    }
    const std::vector<std::string> record = turnstile.record();
    EXPECT_EQ(std::count(record.begin(), record.end(), "trim"), 2);
}
