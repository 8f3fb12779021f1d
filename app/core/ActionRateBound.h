#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

// Bounds how fast the call actions start programs and open pages: a token
// bucket that holds a few actions at once and fills again at a steady rate.
// A user's calls, one every few seconds with a start and an end action each,
// always find a token; a burst of thousands of calls from the server starts a
// few programs, not one per call. An action without a token is left out and
// counted; the flood ends once the bucket is full again, and its count goes
// to the log in one line then (or when the bound goes, mid-flood).
// One thread (the GUI thread).
class ActionRateBound
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Options
    {
        // Actions started at once from a full bucket: the start and end of
        // three calls that come together (call waiting, a transfer).
        int burst = 6;
        // One action more each interval: two a second, more than a person's
        // calls ever ask for.
        std::chrono::milliseconds interval{500};
        // Empty: steady_clock. Tests move their own.
        Clock clock;
    };

    ActionRateBound();
    explicit ActionRateBound(Options options);
    // Logs the count of a flood still going on.
    ~ActionRateBound();

    ActionRateBound(const ActionRateBound&) = delete;
    ActionRateBound& operator=(const ActionRateBound&) = delete;

    // True when an action may start now, and takes its token; false when it
    // is left out (counted).
    bool admit();
    // Logs the count of a flood whose bucket is full again, and ends it;
    // true when one ended.
    bool settle();
    // Actions left out in the flood going on; 0 when none goes on.
    size_t leftOut() const { return m_leftOut; }
    // How long from now until the bucket is full again, when the flood
    // going on can end.
    std::chrono::milliseconds untilFull();
    const Options& options() const { return m_options; }

private:
    std::chrono::steady_clock::time_point now() const;
    void refill();
    void logFlood() const;

    const Options m_options;
    int m_tokens;
    std::chrono::steady_clock::time_point m_filledAt;
    size_t m_leftOut = 0;
};
