#include "app/core/ActionRateBound.h"

#include "Shared/Util/AppLogPlace.h"

#include <algorithm>

ActionRateBound::ActionRateBound()
    : ActionRateBound(Options())
{}

ActionRateBound::ActionRateBound(Options options)
    : m_options(std::move(options))
    , m_tokens(std::max(m_options.burst, 0))
    , m_filledAt(now())
{}

ActionRateBound::~ActionRateBound()
{
    if (m_leftOut > 0)
        logFlood();
}

std::chrono::steady_clock::time_point ActionRateBound::now() const
{
    return m_options.clock ? m_options.clock() : std::chrono::steady_clock::now();
}

void ActionRateBound::refill()
{
    const auto at = now();
    if (m_tokens >= m_options.burst || m_options.interval.count() <= 0) {
        m_tokens = std::max(m_options.burst, 0);
        m_filledAt = at;
        return;
    }
    if (at <= m_filledAt)
        return;
    const auto steps = (at - m_filledAt) / m_options.interval;
    if (steps >= m_options.burst - m_tokens) {
        m_tokens = m_options.burst;
        m_filledAt = at;
        return;
    }
    m_tokens += static_cast<int>(steps);
    // The part of an interval already passed counts towards the next token.
    m_filledAt += steps * m_options.interval;
}

bool ActionRateBound::admit()
{
    settle();
    if (m_tokens > 0) {
        --m_tokens;
        return true;
    }
    ++m_leftOut;
    return false;
}

bool ActionRateBound::settle()
{
    refill();
    if (m_leftOut == 0 || m_tokens < m_options.burst)
        return false;
    logFlood();
    m_leftOut = 0;
    return true;
}

std::chrono::milliseconds ActionRateBound::untilFull()
{
    refill();
    if (m_tokens >= m_options.burst)
        return std::chrono::milliseconds(0);
    const auto full = m_filledAt + (m_options.burst - m_tokens) * m_options.interval;
    return std::chrono::ceil<std::chrono::milliseconds>(full - now());
}

void ActionRateBound::logFlood() const
{
    APP_LOG_AT("ActionRateBound") << m_leftOut << " call actions of a burst were left out: at most " << m_options.burst
                                  << " start at once and one more each " << m_options.interval.count() << " ms";
}
