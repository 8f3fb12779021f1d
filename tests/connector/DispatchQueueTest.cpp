// The dispatch queue is bounded: a server that floods faster than the
// handlers run loses frames with a log line instead of growing the process.
#include "protocol/connector/Frame.h"
#include "protocol/connector/ThreadQueue.h"

#include "protocol/connector/AsyncResponseParams.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(DispatchQueue, AFullQueueDropsTheNewFrameWithALogLineAndKeepsTheRestInOrder)
{
    ProtocolLogCapture log;
    HeldDispatch held;
    ThreadQueue queue([&](ThreadQueue::Item& item) { held(item); });
    ASSERT_TRUE(queue.push(itemWithId(1)));
    ASSERT_TRUE(held.waitForCount(1)); // the thread holds item 1, the queue is empty

    const int bound = static_cast<int>(ThreadQueue::DefaultMaxItems);
    for (int i = 0; i < bound; ++i)
        ASSERT_TRUE(queue.push(itemWithId(i % 9000)));
    EXPECT_EQ(queue.size(), ThreadQueue::DefaultMaxItems);
    EXPECT_FALSE(log.sink().contains("Dispatch queue full"));

    EXPECT_FALSE(queue.push(itemWithId(9999)));
    EXPECT_FALSE(queue.push(itemWithId(4321)));
    EXPECT_EQ(queue.size(), ThreadQueue::DefaultMaxItems);
    EXPECT_EQ(log.sink().count("Dispatch queue full (10000 frames), frame dropped: invokeId=9999"), 1u);
    EXPECT_EQ(log.sink().count("Dispatch queue full"), 1u) << "one line per flood";

    held.release();
    ASSERT_TRUE(held.waitForCount(1 + ThreadQueue::DefaultMaxItems));
    EXPECT_EQ(log.sink().count("Dispatch queue back under half: 2 frames dropped while it was full"), 1u);
    // Room again once drained.
    EXPECT_TRUE(queue.push(itemWithId(77)));
    ASSERT_TRUE(held.waitForCount(2 + ThreadQueue::DefaultMaxItems));

    const std::vector<int> ids = held.ids();
    ASSERT_EQ(ids.size(), 2 + ThreadQueue::DefaultMaxItems);
    EXPECT_EQ(ids.front(), 1);
    for (int i = 0; i < bound; ++i)
        ASSERT_EQ(ids[1 + i], i % 9000) << "at " << i;
    EXPECT_EQ(ids.back(), 77);
}

// Someone waits for an answer: dropping it silently would leave the request
// unanswered for good. It goes in past the bound without its frame, in its
// arrival place, and the dispatch fails the request there.
TEST(DispatchQueue, AnAnswerThatFindsTheQueueFullStillReachesItsRequestWithoutItsFrame)
{
    ProtocolLogCapture log;
    HeldDispatch held;
    ThreadQueue queue([&](ThreadQueue::Item& item) { held(item); }, 2);
    ASSERT_TRUE(queue.push(itemWithId(1)));
    ASSERT_TRUE(held.waitForCount(1));
    ASSERT_TRUE(queue.push(itemWithId(2)));
    ASSERT_TRUE(queue.push(itemWithId(3)));

    ThreadQueue::Item answer = itemWithId(42);
    answer.info.callback = [](_AsyncResponseParams&) {};
    EXPECT_FALSE(queue.push(std::move(answer))) << "its frame is dropped";
    EXPECT_FALSE(queue.push(itemWithId(43))) << "an event is dropped whole";
    ThreadQueue::Item unawaited = itemWithId(44);
    unawaited.info.handler = [](AsyncPacketInfo&, const std::string&) {};
    EXPECT_FALSE(queue.push(std::move(unawaited))) << "nobody waits for it";
    ThreadQueue::Item second = itemWithId(45);
    second.info.callback = [](_AsyncResponseParams&) {};
    EXPECT_FALSE(queue.push(std::move(second)));
    EXPECT_EQ(queue.size(), 4u);
    EXPECT_EQ(log.sink().count("Dispatch queue full (2 frames), frame dropped: invokeId=42, its request fails"), 1u);
    EXPECT_EQ(log.sink().count("Dispatch queue full (2 frames), frame dropped: invokeId=45, its request fails"), 1u)
        << "every failed request has its line";
    EXPECT_FALSE(log.sink().contains("invokeId=43")) << "the flood has begun";
    EXPECT_FALSE(log.sink().contains("invokeId=44"));
    EXPECT_EQ(log.sink().count("its request fails"), 2u);

    held.release();
    ASSERT_TRUE(held.waitForCount(5));
    EXPECT_EQ(held.ids(), (std::vector<int>{1, 2, 3, -1, -1}));
    EXPECT_EQ(log.sink().count("Dispatch queue back under half: 4 frames dropped while it was full"), 1u);
}

// The bytes of the frames held are bounded as well: a frame that would pass
// the bound is dropped, a smaller one that still fits goes in, and an answer
// goes in without its frame.
TEST(DispatchQueue, PastItsByteBoundTheQueueDropsFramesThatDoNotFit)
{
    ProtocolLogCapture log;
    HeldDispatch held;
    const std::string body(1000, 'b');
    const size_t frameSize = MakeFrame(body, 1).size();
    const size_t bound = 2 * frameSize + 20;
    ThreadQueue queue([&](ThreadQueue::Item& item) { held(item); }, ThreadQueue::DefaultMaxItems, bound);
    ASSERT_TRUE(queue.push(itemWithId(1)));
    ASSERT_TRUE(held.waitForCount(1)); // held, and no longer counted
    ThreadQueue::Item item;
    item.frame = MakeFrame(body, 2);
    ASSERT_TRUE(queue.push(std::move(item)));
    item.frame = MakeFrame(body, 3);
    ASSERT_TRUE(queue.push(std::move(item)));
    item.frame = MakeFrame(body, 4);
    EXPECT_FALSE(queue.push(std::move(item)));
    EXPECT_TRUE(queue.push(itemWithId(5))) << "12 bytes still fit";
    ThreadQueue::Item answer;
    answer.frame = MakeFrame(body, 6);
    answer.info.callback = [](_AsyncResponseParams&) {};
    EXPECT_FALSE(queue.push(std::move(answer)));
    EXPECT_EQ(queue.bytes(), 2 * frameSize + 12);
    const std::string full = "Dispatch queue full (" + std::to_string(bound) + " bytes), frame dropped: invokeId=";
    EXPECT_EQ(log.sink().count(full + "4; until it is back under half, frames are dropped without a line"), 1u);
    EXPECT_EQ(log.sink().count(full + "6, its request fails"), 1u);

    held.release();
    ASSERT_TRUE(held.waitForCount(5));
    EXPECT_EQ(held.ids(), (std::vector<int>{1, 2, 3, 5, -1}));
    EXPECT_EQ(queue.bytes(), 0u);
}

// The connection failed while the thread handles a frame: queued answers stay
// in their place without their frames, so their requests fail; queued events
// go; the failures handed over follow.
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
    ASSERT_FALSE(queue.push(tagged(4, true, true))); // an answer past the bound: in, without its frame
    std::deque<ThreadQueue::Item> last;
    last.push_back(tagged(5, true, false)); // a request in flight
    auto finished = std::async(std::launch::async, [&] { queue.finishWith(std::move(last)); });
    const bool takenOver =
        log.sink().waitFor("Dispatch queue finishing: 2 queued answers fail, 1 queued frames dropped");
    const size_t bytesThen = queue.bytes();
    held.release();
    finished.wait();
    ASSERT_TRUE(takenOver);
    EXPECT_EQ(bytesThen, 0u);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(dispatched, (std::vector<std::pair<time_t, bool>>{{1, true}, {2, false}, {4, false}, {5, false}}));
}

// A stop drops what is queued at once; the item in progress finishes, nothing
// after it runs, and nothing more is taken in.
TEST(DispatchQueue, AStopDropsTheQueueAtOnce)
{
    HeldDispatch held;
    {
        ThreadQueue queue([&](ThreadQueue::Item& item) { held(item); });
        ASSERT_TRUE(queue.push(itemWithId(1)));
        ASSERT_TRUE(held.waitForCount(1));
        for (int id = 2; id < 100; ++id)
            ASSERT_TRUE(queue.push(itemWithId(id)));
        queue.stop();
        EXPECT_EQ(queue.size(), 0u);
        EXPECT_EQ(queue.bytes(), 0u);
        EXPECT_FALSE(queue.push(itemWithId(100)));
        held.release();
    }
    EXPECT_EQ(held.ids(), std::vector<int>{1});
}

// A flood past the bound, in frames or in bytes, costs the log one line when
// dropping starts and one count once the queue is back under half; the next
// flood writes its own pair.
TEST(DispatchQueue, EachFloodWritesOneLineAndOneCountOnceTheQueueIsBackUnderHalf)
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
        ThreadQueue queue([&](ThreadQueue::Item& item) { turnstile(item); }, c.items, c.bytes);
        size_t dispatched = 0;
        for (size_t flood = 1; flood <= 2; ++flood) {
            ASSERT_TRUE(queue.push(itemOf(Turnstile::HoldId, 100)));
            ASSERT_TRUE(turnstile.waitHeld());
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(queue.push(itemOf(i, 100)));
            for (int i = 0; i < 500; ++i)
                ASSERT_FALSE(queue.push(itemOf(100 + i, 100)));
            EXPECT_EQ(log.sink().count(c.full + ", frame dropped: invokeId=100;"), flood);
            EXPECT_EQ(log.sink().count("Dispatch queue full"), flood);
            turnstile.pass();
            dispatched += 11;
            ASSERT_TRUE(turnstile.waitFor(dispatched));
            EXPECT_EQ(log.sink().count("Dispatch queue back under half: 500 frames dropped while it was full"), flood);
        }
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
