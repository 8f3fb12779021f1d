#pragma once

#include <list>
#include <mutex>
#include <string>

// The frames waiting for the connector thread, oldest first, with the
// chunk-mode pacing of throttled requests. Only the connector thread takes
// frames out, so they leave in queue order. Nothing here touches the network
// or runs a callback, so the lock is only ever held briefly.
class WriteQueue
{
public:
    struct Item
    {
        std::string frame;
        bool ready = true;
    };

    // ready is false for a throttled frame in chunk mode behind other frames.
    void push(std::string frame, bool throttled, bool chunkMode);
    // Takes the front frame; in chunked mode only when it is ready.
    bool takeFront(bool chunked, Item& item);
    // Puts a frame that could not be sent back at the front.
    void putBackFront(Item item);
    void clear();
    size_t size() const;
    // "invokeId=<id>,<true|false>;" per queued frame.
    std::string dump() const;

    // Chunk mode: after an answer that took durationSeconds (negative: a
    // synchronous answer, whose send time is unknown), grows or shrinks the
    // chunk and releases that many held frames.
    void adaptChunkSize(double durationSeconds, int invokeId);
    int chunkSize() const;

private:
    std::string dumpLocked() const;

    mutable std::mutex m_lock;
    std::list<Item> m_items;
    int m_chunkSize = 1;
    int m_chunkStep = 1;
};
