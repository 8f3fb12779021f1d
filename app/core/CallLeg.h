#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// What is known of one call leg when one of its events arrives: a snapshot
// taken on the dispatch thread and handed to the GUI thread by value, so the
// two threads never share it.
struct CallLeg
{
    QString callId;
    QString deviceId;
    bool inbound = false;
    // The remote party: the calling device of an inbound call, the alerting
    // device of an outbound one.
    QString remoteNumber;
    // Set by the leg's first delivered event; null when none was seen.
    QDateTime start;

    bool sameLeg(const CallLeg& other) const { return callId == other.callId && deviceId == other.deviceId; }
};

Q_DECLARE_METATYPE(CallLeg)
