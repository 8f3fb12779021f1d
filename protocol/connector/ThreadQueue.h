#pragma once

#include "platform/HeapTrimWatermark.h"
#include "protocol/connector/AsyncPacketInfo.h"
#include "protocol/events/StoreBound.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The dispatch thread of a connection: runs answer callbacks and event
// handlers one at a time, in the order the frames arrived. It sleeps on a
// condition variable while the queue is empty.
class ThreadQueue
{
public:
    struct Item
    {
        AsyncPacketInfo info; // empty for an event
        std::string frame;    // the whole frame, header included
    };
    using Dispatch = std::function<void(Item&)>;

    // A server that floods faster than the handlers run must not grow the
    // queue without end, nor lose what it sent: past this many waiting
    // frames, or this many bytes of them, the connector thread stops reading
    // from the server (admits) until the queue is back under half, and TCP
    // holds the server back. The byte bound holds four frames of the largest
    // size.
    static constexpr size_t DefaultMaxItems = 10000;
    static constexpr size_t DefaultMaxBytes = 64 * 1024 * 1024;
    // Runs on the dispatch thread, outside the lock, when a queue that
    // refused a frame is back under half: the reader may go on. Must not
    // wait for anything.
    using RoomAgain = std::function<void()>;

    // Starts the thread at once. trim gives the heap back once a queue that
    // held many bytes has drained (platform::HeapTrimWatermark); empty: the
    // real one. Tests observe it.
    explicit ThreadQueue(Dispatch dispatch, size_t maxItems = DefaultMaxItems, size_t maxBytes = DefaultMaxBytes,
                         platform::HeapTrimWatermark::Trim trim = platform::HeapTrimWatermark::Trim(),
                         RoomAgain roomAgain = RoomAgain());
    // stop(), then joins the thread. Must not run on the dispatch thread itself.
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // Whether a frame of frameBytes may be pushed now within the bounds. An
    // empty queue admits any frame, so a reader never waits for nothing.
    // Once one is refused, none is admitted until the queue is back under
    // half its bounds; then roomAgain runs. The log gets one line when
    // refusing starts and one once the queue has emptied, whatever the flood:
    // handled to the end, no frame was dropped; emptied by stop() or
    // finishWith(), their line counts the frames left.
    bool admits(size_t frameBytes);
    // Appends item (false only once stopped). The reader asks admits() first;
    // an item without frame (an answer that failed its request) goes in
    // always: there is at most one per request in flight.
    bool push(Item item);
    // Drops what is queued and makes the thread end without taking another
    // item; the item in progress finishes. Does not wait. One line tells how
    // many frames were left unhandled.
    void stop();
    // The connection failed: every queued answer with a callback stays, in
    // its place but without its frame (its request fails); events are
    // dropped, counted in one line. Then last, then the thread ends and is
    // joined. Must not run on the dispatch thread itself.
    void finishWith(std::deque<Item> last);
    std::thread::id threadId() const { return m_threadId; }
    size_t size() const;
    // The bytes of the frames queued.
    size_t bytes() const;
    // The most frames, and bytes of them, queued at once so far.
    StoreLimits highWater() const;

private:
    void run();
    // Frees items outside the lock; after many bytes, gives the heap back.
    static void release(std::deque<Item>& items);
    // The queue was emptied (handled, stopped or failed): ends a flood in
    // progress; the times reading was held, for its line (under the lock;
    // logged after it).
    size_t endFlood();
    static void logFloodEnd(size_t holds);

    Dispatch m_dispatch;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    // Frames and bytes queued, against the bounds; a frameless answer counts
    // as a frame of no bytes.
    StoreBound m_bound;
    StoreLimits m_highWater{0, 0};
    platform::HeapTrimWatermark m_watermark;
    RoomAgain m_roomAgain;
    bool m_refusing = false; // a frame was refused; admit again once under half
    size_t m_holds = 0;      // times refusing began since the queue was last empty
    bool m_stop = false;
    bool m_busy = false;     // the thread is dispatching, not waiting
    bool m_draining = false; // end once the queue is empty
    std::thread m_thread;
    std::thread::id m_threadId;
};
