#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <cstddef>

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
    // The bytes it holds, for the bound of the queue to the GUI thread.
    size_t footprint() const
    {
        return sizeof(CallLeg) +
               sizeof(QChar) * static_cast<size_t>(callId.size() + deviceId.size() + remoteNumber.size());
    }
};

Q_DECLARE_METATYPE(CallLeg)
