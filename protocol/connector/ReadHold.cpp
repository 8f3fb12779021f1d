#include "protocol/connector/ReadHold.h"

ReadHold::ReadHold(ConnectorOptions::Clock now, Admits admits)
    : m_now(std::move(now))
    , m_admits(std::move(admits))
    , m_lastReceived(m_now())
{}

void ReadHold::restart()
{
    m_lastReceived = m_now();
    m_held = false;
    m_trouble = false;
}

void ReadHold::received()
{
    m_lastReceived = m_now();
}

bool ReadHold::admit(size_t frameBytes)
{
    // Taken before the queue writes its "full" line: a test clock moved on
    // that line moves past the start of the hold.
    const TimePoint asked = m_now();
    if (frameBytes > 0 && !m_admits(frameBytes)) {
        if (!m_held)
            m_heldSince = asked;
        m_held = true;
        return false;
    }
    if (m_held) {
        m_held = false;
        m_trouble = false;
        m_lastReceived += m_now() - m_heldSince;
    }
    return true;
}

std::optional<ReadHold::TimePoint> ReadHold::silenceEnds(std::chrono::seconds limit) const
{
    if (m_held)
        return std::nullopt;
    return m_lastReceived + limit;
}
