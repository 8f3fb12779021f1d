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
    // queue without end: past this many waiting frames, or this many bytes
    // of them, a frame is dropped. An answer that someone waits for still
    // reaches its request, as a failure without the frame (see push). The
    // byte bound holds four frames of the largest size.
    static constexpr size_t DefaultMaxItems = 10000;
    static constexpr size_t DefaultMaxBytes = 64 * 1024 * 1024;

    // Starts the thread at once. trim gives the heap back once a queue that
    // held many bytes has drained (platform::HeapTrimWatermark); empty: the
    // real one. Tests observe it.
    explicit ThreadQueue(Dispatch dispatch, size_t maxItems = DefaultMaxItems, size_t maxBytes = DefaultMaxBytes,
                         platform::HeapTrimWatermark::Trim trim = platform::HeapTrimWatermark::Trim());
    // stop(), then joins the thread. Must not run on the dispatch thread itself.
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // Appends item; past a bound its frame is dropped (false). The log gets
    // one line when dropping starts and one count when the queue is back
    // under half its bounds (StoreBound), whatever the flood. When the item
    // is an answer with a callback, the item still goes in, without its
    // frame, so that the request fails at once instead of never; each such
    // answer has its line. There are never many of those: each ends a
    // request in flight.
    bool push(Item item);
    // Drops what is queued and makes the thread end without taking another
    // item; the item in progress finishes. Does not wait.
    void stop();
    // The connection failed: every queued answer with a callback stays, in
    // its place but without its frame (its request fails); events are
    // dropped. Then last, then the thread ends and is joined. Must not run on
    // the dispatch thread itself.
    void finishWith(std::deque<Item> last);
    std::thread::id threadId() const { return m_threadId; }
    size_t size() const;
    // The bytes of the frames queued.
    size_t bytes() const;

private:
    void run();
    // Frees items outside the lock; after many bytes, gives the heap back.
    static void release(std::deque<Item>& items);
    // The queue was emptied by a stop or a failure: ends a flood in progress,
    // whose count is logged (under the lock; logged after it).
    size_t endFlood();
    static void logFloodEnd(size_t lost);

    Dispatch m_dispatch;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    // Frames and bytes queued, against the bounds; a frameless answer counts
    // as a frame of no bytes.
    StoreBound m_bound;
    platform::HeapTrimWatermark m_watermark;
    bool m_stop = false;
    bool m_busy = false;     // the thread is dispatching, not waiting
    bool m_draining = false; // end once the queue is empty
    std::thread m_thread;
    std::thread::id m_threadId;
};
