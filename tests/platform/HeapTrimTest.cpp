#include "platform/HeapTrim.h"
#include "platform/HeapTrimWatermark.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVAN_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVAN_SANITIZER_HEAP 1
#endif
#endif

#ifndef QUORVAN_SANITIZER_HEAP
namespace {

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

} // namespace
#endif

// Freed blocks below a live one stay resident: glibc gives back only the top
// of its heap on its own. After release() most of them are gone.
TEST(HeapTrim, GivesFreedHeapBackToTheSystem)
{
#ifdef QUORVAN_SANITIZER_HEAP
    GTEST_SKIP() << "a sanitizer's allocator stands in for glibc's heap here";
#else
    constexpr size_t BlockSize = 64 * 1024; // below glibc's mmap threshold: heap memory
    std::vector<void*> blocks;
    for (int i = 0; i < 1024; ++i) {
        void* block = std::malloc(BlockSize);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, BlockSize);
        blocks.push_back(block);
    }
    void* pin = std::malloc(BlockSize); // keeps the heap's top in use
    for (void* block : blocks)
        std::free(block);
    const long before = residentKiB();
    EXPECT_TRUE(platform::HeapTrim::release());
    const long after = residentKiB();
    std::free(pin);
    // glibc gives part back on its own while freeing; a good part stays.
    EXPECT_GT(before - after, 16 * 1024) << "of 64 MiB freed, KiB resident before " << before << ", after " << after;
#endif
}

// glibc would keep the top of a thread's own arena, up to the largest block
// freed so far, and malloc_trim cannot shrink it. Once release() has run,
// large blocks that a thread frees leave nothing resident behind.
TEST(HeapTrim, LargeBlocksAThreadFreesDoNotStay)
{
#ifdef QUORVAN_SANITIZER_HEAP
    GTEST_SKIP() << "a sanitizer's allocator stands in for glibc's heap here";
#else
    constexpr size_t Large = 16 * 1024 * 1024;
    // glibc now keeps blocks below 16 MiB in its heaps (until release() runs).
    void* raise = std::malloc(Large);
    ASSERT_NE(raise, nullptr);
    std::memset(raise, 1, Large);
    std::free(raise);
    platform::HeapTrim::release();

    long kept = 0;
    std::thread([&] {
        constexpr size_t BlockSize = 2 * 1024 * 1024;
        const long start = residentKiB();
        std::vector<void*> blocks;
        for (int i = 0; i < 12; ++i) {
            void* block = std::malloc(BlockSize);
            if (!block)
                break;
            std::memset(block, 1, BlockSize);
            blocks.push_back(block);
        }
        for (void* block : blocks)
            std::free(block);
        kept = residentKiB() - start;
    }).join();
    EXPECT_LT(kept, 8 * 1024) << "KiB still resident of 24 MiB freed";
#endif
}

// A queue trims once it is empty after holding at least the threshold: never
// while it still holds something, never after staying low, and once per
// burst, however the burst rose and fell before it emptied.
TEST(HeapTrimWatermark, TrimsOnceWhenAQueueThatHeldManyBytesIsEmpty)
{
    constexpr size_t Threshold = 1000;
    const struct
    {
        const char* name;
        std::vector<long> steps; // bytes held; -1: the queue is empty
        int trims;
    } cases[] = {
        {"a high queue drains", {10, 600, 1000, 400, -1}, 1}, {"a low queue drains", {10, 600, 999, 400, -1}, 0},
        {"empty twice after one burst", {1000, -1, -1}, 1},   {"two bursts", {1000, -1, 2000, 5, -1}, 2},
        {"a burst then a low one", {1000, -1, 500, -1}, 1},   {"high, not yet empty", {5000, 10}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int trims = 0;
        platform::HeapTrimWatermark watermark(Threshold, [&] { ++trims; });
        for (long step : c.steps) {
            if (step >= 0)
                watermark.holding(static_cast<size_t>(step));
            else if (watermark.emptied())
                watermark.trim();
        }
        EXPECT_EQ(trims, c.trims);
    }
}
