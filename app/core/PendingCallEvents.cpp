/*
 * Keeps the count of waiting call events within its limit, using one atomic counter and no lock.
 */
#include "app/core/PendingCallEvents.h"

#include "Shared/Util/AppLogPlace.h"

bool PendingCallEvents::admit(const char* event, const QString& callId)
{
    // Adding before testing stops two threads sharing the last place: at 9999 one gets in, the
    // other sees 10000 and takes its count back.
    if (m_pending.fetch_add(1, std::memory_order_relaxed) < MaxPending)
        return true;
    m_pending.fetch_sub(1, std::memory_order_relaxed);
    APP_LOG_AT("PendingCallEvents::admit") << MaxPending << " call events wait for the GUI thread, the " << event
                                           << " event of callId=" << callId.toStdString() << " is dropped";
    return false;
}
