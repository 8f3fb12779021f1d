#include "app/core/PendingGuiEvents.h"

#include "Shared/Util/AppLogPlace.h"

PendingGuiEvents::PendingGuiEvents(const char* kind, StoreLimits limits)
    : m_kind(kind)
    , m_bound(limits)
{}

bool PendingGuiEvents::admit(const char* event, const QString& subject, size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bound.fits(bytes)) {
        m_bound.added(bytes);
        return true;
    }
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
    std::lock_guard<std::mutex> lock(m_lock);
    m_bound.removed(bytes);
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
