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
    // queue without end: past this many waiting frames a frame is dropped.
    // An answer that someone waits for still reaches its request, as a
    // failure without the frame (see push).
    static constexpr size_t DefaultMaxItems = 10000;

    // Starts the thread at once.
    explicit ThreadQueue(Dispatch dispatch, size_t maxItems = DefaultMaxItems);
    // Drops what is still queued, lets the item in progress finish and joins
    // the thread. Must not run on the dispatch thread itself.
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // Appends item; a full queue drops its frame with a log line (false).
    // When the item is an answer with a callback, the item still goes in,
    // without its frame, so that the request fails at once instead of never.
    bool push(Item item);
    // Drops what is queued, dispatches last in order, then ends and joins
    // the thread. Must not run on the dispatch thread itself.
    void finishWith(std::deque<Item> last);
    std::thread::id threadId() const { return m_threadId; }
    size_t size() const;

private:
    void run();

    Dispatch m_dispatch;
    const size_t m_maxItems;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    bool m_stop = false;
    bool m_busy = false;     // the thread is dispatching, not waiting
    bool m_draining = false; // end once the queue is empty
    std::thread m_thread;
    std::thread::id m_threadId;
};
