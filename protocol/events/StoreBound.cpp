#include "protocol/events/StoreBound.h"

bool StoreBound::fits(size_t bytes) const
{
    return m_entries < m_limits.entries && m_bytes <= m_limits.bytes && bytes <= m_limits.bytes - m_bytes;
}

void StoreBound::added(size_t bytes)
{
    ++m_entries;
    m_bytes += bytes;
}

void StoreBound::removed(size_t bytes)
{
    gaveWay(bytes);
    if (m_entries <= m_limits.entries / 2 && m_bytes <= m_limits.bytes / 2)
        m_flooded = false;
}

void StoreBound::gaveWay(size_t bytes)
{
    // Never below zero, whatever a caller miscounted.
    if (m_entries > 0)
        --m_entries;
    m_bytes = bytes < m_bytes ? m_bytes - bytes : 0;
}

void StoreBound::clear()
{
    m_entries = 0;
    m_bytes = 0;
    m_flooded = false;
}

bool StoreBound::overflowed()
{
    const bool first = !m_flooded;
    m_flooded = true;
    return first;
}
