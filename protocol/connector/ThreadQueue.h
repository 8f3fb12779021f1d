#pragma once

#include "protocol/connector/AsyncPacketInfo.h"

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

    // Starts the thread at once.
    explicit ThreadQueue(Dispatch dispatch, size_t maxItems = DefaultMaxItems, size_t maxBytes = DefaultMaxBytes);
    // stop(), then joins the thread. Must not run on the dispatch thread itself.
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // Appends item; past a bound its frame is dropped with a log line
    // (false). When the item is an answer with a callback, the item still
    // goes in, without its frame, so that the request fails at once instead
    // of never. There are never many of those: each ends a request in flight.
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

    Dispatch m_dispatch;
    const size_t m_maxItems;
    const size_t m_maxBytes;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    size_t m_bytes = 0;
    bool m_stop = false;
    bool m_busy = false;     // the thread is dispatching, not waiting
    bool m_draining = false; // end once the queue is empty
    std::thread m_thread;
    std::thread::id m_threadId;
};
