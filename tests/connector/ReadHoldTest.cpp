// The read hold counts the server's silence without the time reading was
// held, from a start taken before the dispatch queue was asked.
#include "protocol/connector/ReadHold.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

// The queue's refusal moves the clock, as a test that moves its clock on the
// queue's "full" line does: the hold counts from before it, so the ten
// minutes held are not silence. Trouble seen while held ends with the hold.
TEST(ReadHold, TheTimeHeldIsNotSilenceFromBeforeTheQueueWasAsked)
{
    const auto start = std::chrono::steady_clock::time_point(1h);
    auto now = start;
    bool room = false;
    int lines = 0;
    // The first refusal writes the line, and the clock moves on it.
    ReadHold hold([&] { return now; },
                  [&](size_t) {
                      if (!room && lines++ == 0)
                          now += 10min;
                      return room;
                  });
    hold.restart();
    EXPECT_EQ(hold.silenceEnds(3min), start + 3min);
    hold.troubleSeen();
    EXPECT_FALSE(hold.trouble()) << "only while held";

    EXPECT_TRUE(hold.admit(0)) << "nothing to hand on";
    EXPECT_FALSE(hold.admit(100));
    EXPECT_TRUE(hold.held());
    EXPECT_FALSE(hold.silenceEnds(3min).has_value()) << "the server's frames wait unread";
    hold.troubleSeen();
    EXPECT_TRUE(hold.trouble());
    EXPECT_FALSE(hold.admit(100)) << "still full";

    room = true;
    now += 1min;
    EXPECT_TRUE(hold.admit(100));
    EXPECT_FALSE(hold.held());
    EXPECT_FALSE(hold.trouble());
    // Eleven minutes held, counted from before the first refusal.
    EXPECT_EQ(hold.silenceEnds(3min), start + 11min + 3min);
    hold.received();
    EXPECT_EQ(hold.silenceEnds(3min), now + 3min);
}
