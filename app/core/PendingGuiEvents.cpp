/*
 * Keeps count of queued events and their bytes under one lock, which admit() and done() share.
 * Each admitted event needs one done() with the same byte count, or the totals drift.
 */
#include "app/core/PendingGuiEvents.h"

#include "Shared/Util/AppLogPlace.h"

PendingGuiEvents::PendingGuiEvents(const char* kind, StoreLimits limits, platform::HeapTrimWatermark::Trim trim)
    : m_kind(kind)
    , m_bound(limits)
    , m_watermark(platform::HeapTrimWatermark::DefaultThreshold, std::move(trim))
{}

bool PendingGuiEvents::admit(const char* event, const QString& subject, size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bound.fits(bytes)) {
        m_bound.added(bytes);
        m_watermark.holding(m_bound.bytes());
        return true;
    }
    // True for the first refusal of a flood, so 40 drops in a row give one line here and their
    // number later in done().
    if (m_bound.overflowed())
        APP_LOG_AT("PendingGuiEvents::admit")
            << m_bound.entries() << " " << m_kind << " of " << m_bound.bytes() << " bytes wait for the GUI thread, the "
            << event << " " << subject.toStdString()
            << " is dropped; more are dropped without a line until at most half the bound (" << m_bound.limits().entries
            << " events, " << m_bound.limits().bytes << " bytes) waits";
    return false;
}

void PendingGuiEvents::done(size_t bytes)
{
    // Results are carried out of the locked block, so neither the log line nor the trim holds up
    // threads in admit().
    size_t lost = 0;
    bool trim = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        lost = m_bound.removed(bytes);
        // The watermark is asked only when no event is left.
        trim = m_bound.entries() == 0 && m_watermark.emptied();
    }
    if (lost > 0)
        APP_LOG_AT("PendingGuiEvents::done")
            << "at most half the bound of " << m_kind << " waits again: " << lost << " were dropped while it was full";
    if (trim)
        m_watermark.trim();
}

size_t PendingGuiEvents::pending() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bound.entries();
}

size_t PendingGuiEvents::bytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bound.bytes();
}
