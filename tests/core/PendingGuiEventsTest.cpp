#include "app/core/PendingGuiEvents.h"

#include "support/AppLogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Events queued for the GUI thread while it is busy, then handled one by
// one: each flood is logged when dropping starts and counted once at most
// half the bound waits again; the heap is trimmed once after a queue that
// held at least 1 MiB has drained, never after a queue that stayed low.
TEST(PendingGuiEventsTest, AFloodIsCountedAndTheHeapTrimmedOnceTheQueueHasDrained)
{
    const struct
    {
        const char* name;
        StoreLimits limits;
        size_t eventBytes;
        size_t offered; // events offered while the GUI thread is busy
        size_t dropped;
        int trims;
    } cases[] = {
        {"a flood of small events", {1000, 64u << 20}, 10 * 1024, 1500, 500, 1},
        {"a flood past the bytes", {10000, 2u << 20}, 10 * 1024, 300, 300 - 204, 1},
        {"a high queue, no flood", {10000, 64u << 20}, 10 * 1024, 200, 0, 1},
        {"a low queue", {10000, 64u << 20}, 1024, 200, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppLogRecorder log;
        int trims = 0;
        PendingGuiEvents pending("call events", c.limits, [&] { ++trims; });
        for (int round = 1; round <= 2; ++round) {
            size_t admitted = 0;
            for (size_t i = 0; i < c.offered; ++i)
                admitted += pending.admit("delivered event", QStringLiteral("callId=C%1").arg(i), c.eventBytes) ? 1 : 0;
            ASSERT_EQ(admitted, c.offered - c.dropped);
            // The GUI thread takes them one by one.
            for (size_t i = 0; i < admitted; ++i) {
                pending.done(c.eventBytes);
                EXPECT_EQ(trims, round * c.trims - (i + 1 < admitted ? c.trims : 0)) << "after " << i + 1;
            }
            const size_t floods = c.dropped > 0 ? size_t(round) : 0;
            EXPECT_EQ(log.count("is dropped"), floods);
            EXPECT_EQ(log.count("PendingGuiEvents::done; at most half the bound of call events waits again: " +
                                std::to_string(c.dropped) + " were dropped while it was full"),
                      floods);
        }
    }
}
