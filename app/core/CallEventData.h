#pragma once

#include "app/core/CallLeg.h"
#include "protocol/events/CallEventParams.h"

#include <QMetaType>
#include <QString>

#include <cstddef>

// A delivered or established event as the call actions need it, copied out
// of the library's record on the dispatch thread.
struct CallEventData
{
    CallLeg leg;
    // The decimal form of the global call id (or the id unchanged).
    QString globalCallId;
    QString callerNumber;
    // The calling party's name; for an established outbound call the
    // answering party's name.
    QString callerName;
    // The alerting (delivered) or answering (established) device.
    QString calledNumber;
    // Established only: the answering device's name.
    QString answeringName;
    // Established only: no delivered event was seen for the leg.
    bool missedDelivered = false;
    unsigned long callTypeFlags = 0;
    CadVelkCollection cad;

    // The bytes it holds, for the bound of the queue to the GUI thread.
    size_t footprint() const
    {
        size_t bytes =
            sizeof(CallEventData) + leg.footprint() - sizeof(CallLeg) +
            sizeof(QChar) * static_cast<size_t>(globalCallId.size() + callerNumber.size() + callerName.size() +
                                                calledNumber.size() + answeringName.size());
        for (const CadItem& item : cad)
            bytes += sizeof(CadItem) + item.name.size() + item.type.size() + item.value.size();
        return bytes;
    }
};

Q_DECLARE_METATYPE(CallEventData)
