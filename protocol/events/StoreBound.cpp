/*
 * Counts a store's entries and bytes against its limits and tracks one flood of lost entries, from
 * overflowed() until settle() or clear().
 */
#include "protocol/events/StoreBound.h"

bool StoreBound::fits(size_t bytes) const
{
    // The middle test keeps the subtraction from wrapping below zero. With a limit of 100 and 90
    // held, 10 more bytes fit and 11 do not.
    return m_entries < m_limits.entries && m_bytes <= m_limits.bytes && bytes <= m_limits.bytes - m_bytes;
}

void StoreBound::added(size_t bytes)
{
    ++m_entries;
    m_bytes += bytes;
}

size_t StoreBound::removed(size_t bytes)
{
    gaveWay(bytes);
    return settle();
}

size_t StoreBound::settle()
{
    // With a limit of 5 entries, half is 2, since the division rounds down.
    if (!m_flooded || m_entries > m_limits.entries / 2 || m_bytes > m_limits.bytes / 2)
        return 0;
    m_flooded = false;
    const size_t lost = m_lost;
    m_lost = 0;
    return lost;
}

void StoreBound::gaveWay(size_t bytes)
{
    gaveWay(bytes, true);
}

void StoreBound::gaveWay(size_t bytes, bool entry)
{
    // Never below zero, whatever a caller miscounted.
    if (entry && m_entries > 0)
        --m_entries;
    m_bytes = bytes < m_bytes ? m_bytes - bytes : 0;
}

void StoreBound::clear()
{
    m_entries = 0;
    m_bytes = 0;
    m_flooded = false;
    m_lost = 0;
}

bool StoreBound::overflowed()
{
    ++m_lost;
    const bool first = !m_flooded;
    m_flooded = true;
    return first;
}
