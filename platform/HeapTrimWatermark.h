#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// When to give the heap back after a queue of small blocks: frames or events
// below the size that is trimmed on its own leave the heap at the queue's
// peak once they are freed. A queue that held at least the threshold trims
// once, when it is empty again; a queue that stayed low never does, so the
// cost is one heap walk per burst, not one per entry.
//
// Not thread-safe: the queue's own lock covers holding() and emptied(); the
// trim itself runs outside that lock.
class HeapTrimWatermark
{
public:
    static constexpr size_t DefaultThreshold = 1024 * 1024;
    // Gives the heap back; empty: HeapTrim::release(). Tests observe the call.
    using Trim = std::function<void()>;

    explicit HeapTrimWatermark(size_t threshold = DefaultThreshold, Trim trim = Trim());

    // The queue holds bytes now.
    void holding(size_t bytes);
    // The queue is empty and what it held is freed. True once after it held
    // at least the threshold: then call trim().
    bool emptied();
    void trim() const;

private:
    size_t m_threshold;
    Trim m_trim;
    bool m_high = false;
};

} // namespace platform
