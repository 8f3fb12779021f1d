/*
 * Remembers whether a queue reached the threshold since it was last empty: holding() sets the
 * mark, emptied() reports and clears it, and trim() does the release that a true result calls for.
 */
#include "platform/HeapTrimWatermark.h"

#include "platform/HeapTrim.h"

#include <utility>

namespace platform {

HeapTrimWatermark::HeapTrimWatermark(size_t threshold, Trim trim)
    : m_threshold(threshold)
    , m_trim(std::move(trim))
{}

void HeapTrimWatermark::holding(size_t bytes)
{
    if (bytes >= m_threshold)
        m_high = true;
}

bool HeapTrimWatermark::emptied()
{
    const bool due = m_high;
    m_high = false;
    return due;
}

void HeapTrimWatermark::trim() const
{
    if (m_trim)
        m_trim();
    else
        HeapTrim::release();
}

} // namespace platform
