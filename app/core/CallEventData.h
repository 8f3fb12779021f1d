#pragma once

#include "app/core/CallLeg.h"
#include "protocol/events/CallEventParams.h"

#include <QMetaType>
#include <QString>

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
};

Q_DECLARE_METATYPE(CallEventData)
