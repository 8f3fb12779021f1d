/*
 * Passes callables that return or throw to guardedCall, then checks its result and what the
 * failure callback received. The lambdas write into variables local to each case, so nothing
 * carries over from one case to the next.
 */
#include "platform/GuardedCall.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

// What the caller learns of each way a call can end; nothing leaves.
TEST(GuardedCallTest, ReportsEachKindOfThrowAndNothingLeaves)
{
    const struct
    {
        const char* name;
        std::function<void()> call;
        bool returned;
        std::optional<std::string> failure; // none: onFailure not called; "": called with null
    } cases[] = {
        {"returns", [] {}, true, std::nullopt},
        {"std::exception", [] { throw std::runtime_error("broken pipe"); }, false, std::string("broken pipe")},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, false, std::string(std::bad_alloc().what())},
        {"not an exception class", [] { throw 42; }, false, std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as none, so a callback that never ran differs from one called with null, which is
        // stored as "".
        std::optional<std::string> failure;
        bool ran = false;
        bool returned = false;
        // The assignment happens only if guardedCall returns; an escaping exception would fail the
        // check and leave returned false.
        EXPECT_NO_THROW(returned = platform::guardedCall(
                            [&] {
                                // Set before the call, because a throwing case never gets past it.
                                ran = true;
                                c.call();
                            },
                            [&](const char* text) { failure = text ? std::string(text) : std::string(); }));
        EXPECT_TRUE(ran);
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(failure, c.failure);
    }
}
