#pragma once

#include "app/core/CallEventData.h"
#include "app/core/CallLeg.h"
#include "protocol/events/BoundedList.h"
#include "protocol/events/CallEventParams.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The call legs of the monitored device, fed by the delivered, established
// and cleared events on the dispatch thread. Each handler returns whether the
// event goes on to the GUI thread and, if so, the snapshot to send.
//
// Direction, remote number and start time are kept per call id apart from the
// list of active legs, so that call waiting gives each call its own end
// action, and a clearing that arrives after a lost connection (which empties
// the list) still finds its start. That table is bounded: at most
// MaxTimedCalls entries and TimedCallBytes, none older than
// MaxTimedCallAgeSecs; a call that leaves it before its clearing gets no end
// action. Legs whose clearing never came are forgotten, oldest first, past
// MaxActiveLegs or ActiveLegBytes. What leaves either for room is logged once
// per flood.
class CallLegTracker
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int MaxTimedCalls = 64;
    static constexpr size_t TimedCallBytes = 1u << 20;
    static constexpr int MaxActiveLegs = 64;
    static constexpr size_t ActiveLegBytes = 1u << 20;
    static constexpr qint64 MaxTimedCallAgeSecs = 24 * 60 * 60;
    // Bit of the call-type flags that marks a leg of another party's call.
    static constexpr int ThirdPartyFlag = 16;

    // clock gives the current time, best in UTC (no time-zone lookups);
    // empty means the system clock in UTC.
    explicit CallLegTracker(Clock clock = Clock());

    CallLegTracker(const CallLegTracker&) = delete;
    CallLegTracker& operator=(const CallLegTracker&) = delete;

    // loggedOnExtensions: the extensions of the agent roles the user is
    // logged on to; a call from one of them is outbound.
    bool delivered(const CallParams& event, const std::vector<std::string>& loggedOnExtensions, CallEventData* out);
    bool established(const CallParams& event, const std::vector<std::string>& loggedOnExtensions, CallEventData* out);
    // out carries the ended leg's own direction, remote number and start;
    // the call's timing entry is used up.
    bool cleared(const ClearedParams& event, CallLeg* out);

    // The connection is gone: the active legs are forgotten, their timing
    // is kept.
    void connectionLost();

    int activeLegCount() const;
    int timedCallCount() const;

    static bool isInboundCall(const std::string& callingId, const std::string& deviceId,
                              const std::vector<std::string>& loggedOnExtensions);
    // The decimal form of an id "AAAAA-BB-CCCCC-DDD"; any other text is
    // returned unchanged.
    static QString globalCallIdToNumber(const QString& text);

private:
    struct Line
    {
        std::string callId;
        std::string deviceId;
        bool established = false;
        int callTypeFlags = 0;
    };

    struct TimedCall
    {
        QString callId;
        bool inbound = false;
        QString remoteNumber;
        QDateTime start;
        // Milliseconds since the epoch, for cheap comparisons.
        qint64 recorded = 0;
    };

    QDateTime now() const;
    int findLine(const std::string& callId, const std::string& deviceId) const;
    // The entry of callId as it is, or a new one; expired entries are dropped
    // first. *index: its place, -1 for a new one.
    TimedCall timedCall(const QString& callId, qint64 now, int* index);
    // Stores call at index, or appends it with the oldest giving way.
    void storeTimedCall(int index, TimedCall call);
    void dropExpired(qint64 now);
    void addLine(Line line);
    CallLeg snapshot(const TimedCall& call, const QString& deviceId) const;

    static size_t lineFootprint(const Line& line);
    static size_t timedCallFootprint(const TimedCall& call);
    static void logForgottenLine(const Line& line);
    static void logEvictedCall(const TimedCall& call);

    Clock m_clock;
    mutable std::mutex m_mutex;
    BoundedList<Line> m_lines{{MaxActiveLegs, ActiveLegBytes}, &CallLegTracker::lineFootprint};
    BoundedList<TimedCall> m_timedCalls{{MaxTimedCalls, TimedCallBytes}, &CallLegTracker::timedCallFootprint};
};
