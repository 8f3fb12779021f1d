#include "support/AppLogRecorder.h"

#include "app/core/ActionRateBound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The program's bound on a clock the test moves.
class ActionRateBoundTest : public ::testing::Test
{
protected:
    std::unique_ptr<ActionRateBound> make()
    {
        ActionRateBound::Options options;
        options.clock = [this] { return now; };
        return std::make_unique<ActionRateBound>(options);
    }

    int admitted(ActionRateBound& bound, int tries)
    {
        int count = 0;
        for (int i = 0; i < tries; ++i)
            count += bound.admit() ? 1 : 0;
        return count;
    }

    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + 1h;
};

// 20,000 calls at once, then more every millisecond for 30 s: a few
// programs start at once and two a second after them, not one per call.
TEST_F(ActionRateBoundTest, ABurstStartsAFewAtOnceAndTwoASecondAfter)
{
    AppLogRecorder log;
    const auto bound = make();
    ASSERT_EQ(bound->options().burst, 6);
    ASSERT_EQ(bound->options().interval, 500ms);
    EXPECT_EQ(admitted(*bound, 20000), 6);
    EXPECT_EQ(bound->leftOut(), 19994u);
    EXPECT_EQ(bound->untilFull(), 3000ms);

    int later = 0;
    for (int ms = 1; ms <= 30000; ++ms) {
        now += 1ms;
        later += admitted(*bound, 1);
    }
    EXPECT_EQ(later, 60);
    // Still going on: no line yet.
    EXPECT_FALSE(bound->settle());
    EXPECT_EQ(log.count("ActionRateBound"), 0u);
}

// A user's calls, each with a start and an end action, never wait for a
// token: every one is acted on, also when three come together, and nothing
// is logged.
TEST_F(ActionRateBoundTest, AUsersCallsAreAllActedOn)
{
    AppLogRecorder log;
    const auto bound = make();
    const struct
    {
        const char* name;
        std::chrono::milliseconds apart;
        int together;
    } cases[] = {
        {"a call every 3 s", 3000ms, 1},
        {"a call every second", 1000ms, 1},
        {"three calls together every 3 s", 3000ms, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int call = 0; call < 200; ++call) {
            // Ringing, then its end half a second later.
            EXPECT_EQ(admitted(*bound, c.together), c.together) << call;
            now += 500ms;
            EXPECT_EQ(admitted(*bound, c.together), c.together) << call;
            now += c.apart - 500ms;
        }
    }
    EXPECT_EQ(bound->leftOut(), 0u);
    EXPECT_EQ(log.count("ActionRateBound"), 0u);
}

// A flood logs one line with its count once its bucket is full again, or
// when the bound goes during one; the next flood counts from zero.
TEST_F(ActionRateBoundTest, EachFloodLogsOneLineWithItsCount)
{
    AppLogRecorder log;
    auto bound = make();
    EXPECT_EQ(admitted(*bound, 1006), 6);
    now += 2999ms;
    EXPECT_FALSE(bound->settle());
    EXPECT_EQ(bound->untilFull(), 1ms);
    now += 1ms;
    EXPECT_TRUE(bound->settle());
    EXPECT_FALSE(bound->settle());
    EXPECT_EQ(log.count("ActionRateBound; 1000 call actions of a burst were left out: at most 6 start at once and "
                        "one more each 500 ms"),
              1u);

    // A second flood, ended by the next call once the bucket is full.
    EXPECT_EQ(admitted(*bound, 10), 6);
    now += 3000ms;
    EXPECT_TRUE(bound->admit());
    EXPECT_EQ(log.count("ActionRateBound; 4 call actions"), 1u);

    // A third, still going on when the program ends.
    EXPECT_EQ(admitted(*bound, 100), 5);
    bound.reset();
    EXPECT_EQ(log.count("ActionRateBound; 95 call actions"), 1u);
    EXPECT_EQ(log.count("ActionRateBound"), 3u);
}

} // namespace
