/*
 * Follows call legs from delivery to clearing, decides which events go on, and builds the data
 * handed over for each. m_lines lists the active legs by call id and device id, to catch repeats
 * and third-party legs; m_timedCalls keeps direction, remote number and start per call id. The
 * three event handlers look up the leg first, then the timing entry, and return false for an event
 * that stops here. One mutex guards both tables; the private helpers that touch them take no lock
 * and rely on the caller holding it.
 */
#include "app/core/CallLegTracker.h"

#include "Shared/Util/AppLogPlace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// A bit test, since other flags may be set as well: 17 (16 + 1) is a third-party leg, 15 is not.
bool isThirdParty(int callTypeFlags)
{
    return (callTypeFlags & CallLegTracker::ThirdPartyFlag) != 0;
}

// One group read as strtol reads it, narrowed to 32 bits as the id's
// original 32-bit arithmetic did.
int32_t readHexGroup(const char* from, const char** stop)
{
    char* end = nullptr;
    // Reading stops at the first character that is no hex digit, normally the dash. Leading
    // blanks, a sign or a 0x prefix are accepted too, so the length read depends on the text.
    const long value = std::strtol(from, &end, 16);
    *stop = end;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(value)));
}

} // namespace

CallLegTracker::CallLegTracker(Clock clock)
    : m_clock(std::move(clock))
{}

QDateTime CallLegTracker::now() const
{
    // The event handlers call this with m_mutex held, so a supplied clock must not call back into
    // the tracker: the mutex is not recursive.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

bool CallLegTracker::delivered(const CallParams& event, const std::vector<std::string>& loggedOnExtensions,
                               CallEventData* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (findLine(event.callID, event.deviceID) >= 0) {
        APP_LOG << "second delivered for line with callId=" << event.callID << " , deviceId=" << event.deviceID;
        return false;
    }
    // Listed before the third-party test, so that cleared finds the leg's flags and can drop its
    // clearing too.
    addLine(Line{event.callID, event.deviceID, false, event.callTypeFlags});
    if (isThirdParty(event.callTypeFlags)) {
        APP_LOG_AT("QtUiThread::deliveredAsync") << "3 rd party call, ignore it";
        return false;
    }

    const QDateTime time = now();
    const bool inbound = isInboundCall(event.callingDevice.deviceIdentifier, event.deviceID, loggedOnExtensions);
    int index = -1;
    // This is a copy: the changes below count only once storeTimedCall puts it back at index.
    TimedCall call = timedCall(fromUtf8(event.callID), time.toMSecsSinceEpoch(), &index);
    // An entry already there keeps its start, so a second device ringing for the same call does
    // not restart the time.
    if (call.start.isNull())
        call.start = time;
    call.inbound = inbound;
    call.remoteNumber = fromUtf8(inbound ? event.callingDevice.deviceIdentifier : event.targetDevice.deviceIdentifier);
    storeTimedCall(index, call);

    out->leg = snapshot(call, fromUtf8(event.deviceID));
    out->globalCallId = globalCallIdToNumber(fromUtf8(event.globalOrigCallID));
    out->callerNumber = fromUtf8(event.callingDevice.deviceIdentifier);
    out->callerName = fromUtf8(event.callingDevice.displayName);
    out->calledNumber = fromUtf8(event.targetDevice.deviceIdentifier);
    out->answeringName.clear();
    out->missedDelivered = false;
    // Going through uint32_t keeps a negative int from being sign-extended where unsigned long has
    // 64 bits: -1 becomes 4294967295.
    out->callTypeFlags = static_cast<unsigned long>(static_cast<uint32_t>(event.callTypeFlags));
    out->cad = event.cadItems;
    return true;
}

bool CallLegTracker::established(const CallParams& event, const std::vector<std::string>& loggedOnExtensions,
                                 CallEventData* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool missedDelivered = false;
    const int index = findLine(event.callID, event.deviceID);
    // An unknown leg is listed as already established, so a repeat of this event is still caught.
    if (index < 0) {
        missedDelivered = true;
        addLine(Line{event.callID, event.deviceID, true, event.callTypeFlags});
    } else if (m_lines[index].established) {
        APP_LOG << "second established for line with callId=" << event.callID << " , deviceId=" << event.deviceID;
        return false;
    } else {
        Line line = m_lines[index];
        line.established = true;
        // The newer flags replace those of the delivered event, and cleared will judge the leg by
        // them.
        line.callTypeFlags = event.callTypeFlags;
        m_lines.replace(static_cast<size_t>(index), std::move(line), &CallLegTracker::logForgottenLine);
    }
    if (isThirdParty(event.callTypeFlags)) {
        APP_LOG_AT("QtUiThread::establishedAsync") << "3 rd party call, ignore it";
        return false;
    }

    const bool inbound = isInboundCall(event.callingDevice.deviceIdentifier, event.deviceID, loggedOnExtensions);
    // The start time and the remote number belong to the delivered event;
    // an answer whose ringing was missed records only the direction.
    int timedIndex = -1;
    TimedCall call = timedCall(fromUtf8(event.callID), now().toMSecsSinceEpoch(), &timedIndex);
    call.inbound = inbound;
    // A number stored at delivery stays; only an empty one is filled from this event. start is
    // left null if no delivered event set it.
    if (call.remoteNumber.isEmpty())
        call.remoteNumber =
            fromUtf8(inbound ? event.callingDevice.deviceIdentifier : event.targetDevice.deviceIdentifier);
    storeTimedCall(timedIndex, call);

    out->leg = snapshot(call, fromUtf8(event.deviceID));
    out->globalCallId = globalCallIdToNumber(fromUtf8(event.globalOrigCallID));
    out->callerNumber = fromUtf8(event.callingDevice.deviceIdentifier);
    out->callerName = fromUtf8(inbound ? event.callingDevice.displayName : event.targetDevice.displayName);
    out->calledNumber = fromUtf8(event.targetDevice.deviceIdentifier);
    out->answeringName = fromUtf8(event.targetDevice.displayName);
    out->missedDelivered = missedDelivered;
    out->callTypeFlags = static_cast<unsigned long>(static_cast<uint32_t>(event.callTypeFlags));
    out->cad = event.cadItems;
    return true;
}

bool CallLegTracker::cleared(const ClearedParams& event, CallLeg* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = findLine(event.callID, event.deviceID);
    // An unknown leg is logged but still goes on, because after connectionLost the list is empty
    // while the timing entry may remain.
    if (index < 0) {
        APP_LOG_AT("QtUiThread::clearedAsync")
            << "Unexpected line, callId=" << event.callID << ", deviceId=" << event.deviceID;
    } else {
        // Read before the erase, which removes the entry that holds them.
        const int flags = m_lines[index].callTypeFlags;
        m_lines.erase(static_cast<size_t>(index));
        if (isThirdParty(flags)) {
            APP_LOG_AT("QtUiThread::clearedAsync") << "3 rd party call, ignore it";
            return false;
        }
    }

    const QString callId = fromUtf8(event.callID);
    const QString deviceId = fromUtf8(event.deviceID);
    // Expired entries go before the search, so a reused call id cannot pick up a start from more
    // than a day ago.
    dropExpired(now().toMSecsSinceEpoch());
    const auto found = std::find_if(m_timedCalls.begin(), m_timedCalls.end(),
                                    [&](const TimedCall& call) { return call.callId == callId; });
    // Without an entry the leg goes out with ids only; its null start tells the receiver that no
    // duration can be worked out.
    if (found == m_timedCalls.end()) {
        *out = CallLeg();
        out->callId = callId;
        out->deviceId = deviceId;
    } else {
        *out = snapshot(*found, deviceId);
        // Erased only after the snapshot is taken. A later clearing of the same call id on another
        // device then finds no entry.
        m_timedCalls.erase(found);
    }
    return true;
}

void CallLegTracker::connectionLost()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

int CallLegTracker::activeLegCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_lines.size());
}

// May include entries past their age limit, since these are dropped only when an event looks up a
// call.
int CallLegTracker::timedCallCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_timedCalls.size());
}

bool CallLegTracker::isInboundCall(const std::string& callingId, const std::string& deviceId,
                                   const std::vector<std::string>& loggedOnExtensions)
{
    if (callingId == deviceId)
        return false;
    // With device 2001 and extension 3001 logged on, a call from 3001 is outbound and one from
    // 4001 inbound. With no extensions, every caller but the device itself is inbound.
    return std::find(loggedOnExtensions.begin(), loggedOnExtensions.end(), callingId) == loggedOnExtensions.end();
}

QString CallLegTracker::globalCallIdToNumber(const QString& text)
{
    // Only the length and the three dashes are checked, not the characters between them.
    if (text.size() != 18 || text[5] != QLatin1Char('-') || text[8] != QLatin1Char('-') || text[14] != QLatin1Char('-'))
        return text;

    uint32_t a = 0;
    // Base 36, highest digit first: "0001A" gives 1 * 36 + 10 = 46. Any other character adds
    // nothing but still takes up its place. Five digits reach at most 60466175, so a cannot
    // overflow.
    for (int i = 0; i < 5; ++i) {
        const QChar c = text[i];
        a *= 36;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            a += static_cast<uint32_t>(c.unicode() - '0');
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            a += static_cast<uint32_t>(c.unicode() - 'A' + 10);
    }

    // strtol works on bytes; a character outside ASCII is no hex digit and no
    // blank, so any such byte stands in for it.
    std::string bytes(18, '?');
    for (int i = 0; i < 18; ++i)
        if (text[i].unicode() < 0x80)
            bytes[i] = static_cast<char>(text[i].unicode());

    // Each group starts one character after the previous one stopped; a group
    // that ran to the end leaves nothing for the next ones.
    const char* const end = bytes.c_str() + bytes.size();
    const auto after = [end](const char* stop) { return stop < end ? stop + 1 : end; };
    const char* stop = nullptr;
    const int32_t b = readHexGroup(bytes.c_str() + 6, &stop);
    const int32_t c = readHexGroup(after(stop), &stop);
    const int32_t d = readHexGroup(after(stop), &stop);

    // The shift by 12 bits makes room for the three hex digits of d: c = 1 and d = 2 give 4098.
    const uint32_t low = (static_cast<uint32_t>(c) << 12) | static_cast<uint32_t>(d);
    // Widening keeps the sign of the 32-bit values, as the id's arithmetic
    // always has: a negative low part sets all upper bits.
    const uint64_t lowWide = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(low)));
    const uint64_t bWide = static_cast<uint64_t>(static_cast<int64_t>(b));
    // For "00001-00-00000-001", a is 1, b is 0 and low is 1: 1 shifted by 8 and then 30 bits is
    // 274877906944, and the low part makes it 274877906945.
    const uint64_t n = (((static_cast<uint64_t>(a) << 8) | bWide) << 30) | lowWide;
    return QString::number(static_cast<qint64>(n));
}

// Both ids must match, as one call can have legs on several devices. The index holds only until
// m_lines changes.
int CallLegTracker::findLine(const std::string& callId, const std::string& deviceId) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].callId == callId && m_lines[i].deviceId == deviceId)
            return static_cast<int>(i);
    return -1;
}

size_t CallLegTracker::lineFootprint(const Line& line)
{
    // Counts the characters in use, not the capacity the strings have reserved.
    return sizeof(Line) + line.callId.size() + line.deviceId.size();
}

size_t CallLegTracker::timedCallFootprint(const TimedCall& call)
{
    return sizeof(TimedCall) + sizeof(QChar) * static_cast<size_t>(call.callId.size() + call.remoteNumber.size());
}

void CallLegTracker::logForgottenLine(const Line& line)
{
    APP_LOG_AT("CallLegTracker::addLine")
        << "leg list full (" << MaxActiveLegs << " legs, " << ActiveLegBytes
        << " bytes), forgetting the leg callId=" << line.callId << ", deviceId=" << line.deviceId
        << "; more are forgotten without a line until the list is half empty";
}

void CallLegTracker::logEvictedCall(const TimedCall& call)
{
    APP_LOG_AT("CallLegTracker::timedCall") << "call table full (" << MaxTimedCalls << " calls, " << TimedCallBytes
                                            << " bytes), the end action of callId=" << call.callId.toStdString()
                                            << " will not run; more leave without a line until the table is half empty";
}

void CallLegTracker::addLine(Line line)
{
    // Does not look for duplicates; the callers run findLine first.
    m_lines.pushDroppingOldest(std::move(line), &CallLegTracker::logForgottenLine);
}

CallLegTracker::TimedCall CallLegTracker::timedCall(const QString& callId, qint64 time, int* index)
{
    // Must come before the search: removing entries shifts the places of the others, and index
    // would point at the wrong call.
    dropExpired(time);
    const auto found = std::find_if(m_timedCalls.begin(), m_timedCalls.end(),
                                    [&](const TimedCall& call) { return call.callId == callId; });
    if (found != m_timedCalls.end()) {
        *index = static_cast<int>(found - m_timedCalls.begin());
        return *found;
    }
    *index = -1;
    TimedCall call;
    call.callId = callId;
    // Set once and kept when the entry is stored again, so the age counts from the call's first
    // event, not its latest.
    call.recorded = time;
    return call;
}

void CallLegTracker::storeTimedCall(int index, TimedCall call)
{
    // index must come from timedCall with no change to the table in between.
    if (index >= 0)
        m_timedCalls.replace(static_cast<size_t>(index), std::move(call), &CallLegTracker::logEvictedCall);
    else
        m_timedCalls.pushDroppingOldest(std::move(call), &CallLegTracker::logEvictedCall);
}

void CallLegTracker::dropExpired(qint64 time)
{
    m_timedCalls.eraseIf([&](const TimedCall& call) {
        // Whole seconds, cut toward zero as QDateTime::secsTo does.
        const qint64 age = (time - call.recorded) / 1000;
        // The limit works both ways, so an entry also goes if the clock was set back by more than
        // a day. An age of 86400 seconds stays, 86401 goes.
        if (age <= MaxTimedCallAgeSecs && age >= -MaxTimedCallAgeSecs)
            return false;
        APP_LOG_AT("CallLegTracker::dropExpired")
            << "no clearing within " << MaxTimedCallAgeSecs / 3600
            << " h, the end action of callId=" << call.callId.toStdString() << " will not run";
        return true;
    });
}

// The device id is passed in because a timing entry belongs to the call, not to one leg.
CallLeg CallLegTracker::snapshot(const TimedCall& call, const QString& deviceId) const
{
    CallLeg leg;
    leg.callId = call.callId;
    leg.deviceId = deviceId;
    leg.inbound = call.inbound;
    leg.remoteNumber = call.remoteNumber;
    leg.start = call.start;
    return leg;
}
