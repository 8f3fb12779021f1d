/*
 * Keeps the presence of the chat client and that of the phone system in step. Server reports are
 * recorded under m_mutex in m_pending, and the pusher later runs pushPending, which passes the
 * newest one to the link. In the other direction, lyncPresenceChanged maps the plug-in's presence,
 * notes it in m_sent and hands it to setStatus; the report that comes back is recognised there and
 * not pushed again. Where both locks are needed, m_linkLock is taken before m_mutex.
 */
#include "app/core/PresenceMirror.h"

#include "app/core/LyncLink.h"
#include "app/core/PresenceMapping.h"
#include "platform/GuardedCall.h"
#include "platform/UnboundedWait.h"
#include "Shared/Util/AppLogPlace.h"

namespace {

void logPresenceFailure(const char* failure)
{
    APP_LOG << "Error of setting presence=" << (failure ? failure : "unknown exception");
}

} // namespace

constexpr std::chrono::seconds PresenceMirror::EchoWindow;

// Counts the record and its characters: "Available" adds nine QChars of two bytes, so 18 bytes on
// top of the record.
size_t PresenceMirror::sentFootprint(const Sent& sent)
{
    return sizeof(Sent) + sizeof(QChar) * static_cast<size_t>(sent.status.size());
}

// Without a clock given, the steady clock is used, so changes of the system time do not stretch or
// shorten the echo window.
PresenceMirror::PresenceMirror(LyncLink& link, std::mutex& linkLock, Callbacks callbacks, Clock clock)
    : m_link(link)
    , m_linkLock(linkLock)
    , m_callbacks(std::move(callbacks))
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
    , m_pusher("the presence push", [this] { pushPending(); })
{}

PresenceMirror::~PresenceMirror()
{
    // The pusher's task uses this object, so it is stopped before the members are destroyed.
    stop();
}

void PresenceMirror::stop()
{
    m_pusher.stop();
}

QString PresenceMirror::lastPresence() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastPresence;
}

// Entries are appended in time order under m_mutex, so checking the front is enough. One exactly
// EchoWindow old is kept.
void PresenceMirror::dropExpiredLocked(std::chrono::steady_clock::time_point now)
{
    while (!m_sent.empty() && now - m_sent.front().at > EchoWindow)
        m_sent.popFront();
}

bool PresenceMirror::consumeEchoLocked(const QString& status, std::chrono::steady_clock::time_point now)
{
    dropExpiredLocked(now);
    for (auto it = m_sent.begin(); it != m_sent.end(); ++it) {
        if (it->status == status) {
            // Everything older than the match goes with it. With A, B and C sent, a report of B
            // leaves only C, so a later report of A counts as a real change.
            m_sent.erase(m_sent.begin(), it + 1);
            return true;
        }
    }
    return false;
}

void PresenceMirror::presenceUpdate(const std::string& status)
{
    // On the dispatch thread, which every later event waits for: it records,
    // the pusher calls the plug-in.
    platform::guardedCall(
        [&] {
            const QString decoded = QString::fromStdString(status);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // An echo changes neither the last presence nor the pending record, and the pusher
                // is not woken.
                if (consumeEchoLocked(decoded, m_clock())) {
                    APP_LOG_AT("QtUiThread::presenceUpdate") << "report of a status sent for Lync=" << status;
                    return;
                }
                // The flag is only set here, not cleared, so a repeat cannot cancel a push still
                // waiting. After "Available", two reports of "WrapUp" leave one push with a report
                // count of 2.
                if (m_lastPresence != decoded)
                    m_pending.push = true;
                m_lastPresence = decoded;
                m_pending.status = decoded;
                ++m_pending.reports;
            }
            // Requested even when nothing changed, so that pushPending can log the burst.
            m_pusher.request();
        },
        logPresenceFailure);
}

// Forces a push of the known status even if it did not change. The report count is left alone, as
// no report came in.
void PresenceMirror::pushLastPresence()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.status = m_lastPresence;
        m_pending.push = true;
    }
    m_pusher.request();
}

void PresenceMirror::pushPending()
{
    // Before or after a reload of the link, never within.
    std::lock_guard<std::mutex> linkLock(m_linkLock);
    Pending taken;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Takes the record and leaves a fresh one in a single step. m_mutex is then free during
        // the plug-in call, so presenceUpdate need not wait for it, and reports arriving meanwhile
        // belong to the next run.
        std::swap(taken, m_pending);
    }
    std::string origin = "status=" + taken.status.toStdString();
    if (taken.reports > 0)
        origin += ", the newest of " + std::to_string(taken.reports) + " reports";
    // One line for the burst, whatever it comes to.
    if (!taken.push) {
        if (taken.reports > 0)
            APP_LOG << "update does not require; " << origin;
        return;
    }
    // The taken record is dropped here, but m_lastPresence keeps the status, so pushLastPresence
    // can send it later.
    if (!m_link.isReady()) {
        APP_LOG_AT("QtUiThread::presenceUpdate")
            << "plugin is not ready, will be ready as Lync notifies presence; " << origin;
        return;
    }
    platform::guardedCall([&] { setLyncPresence(taken.status, origin); }, logPresenceFailure);
}

void PresenceMirror::setLyncPresence(const QString& status, const std::string& origin)
{
    if (status.isEmpty()) {
        // Nothing known yet: the chat client keeps its own presence.
        APP_LOG_AT("QtUiThread::setLyncPresence") << "no status to set";
        return;
    }
    // A status without a mapping becomes the default presence, and that is pushed. The deny flag
    // depends on the phone-system status, not on the mapped presence.
    const PresenceInfo presence = PresenceMapping::lyncPresenceForVelk(status);
    const bool deny = PresenceMapping::isOnThePhonePresence(status);
    // Marked before the line, so the exit names the call once the line is out.
    const platform::UnboundedWait inside(
        "the presence mirror's thread, inside the chat-client plug-in's presence call");
    APP_LOG << "Set Lync Presence=" << QString::fromStdWString(presence.name).toStdString()
            << ",deny auto lync presence=" << (deny ? 1 : 0) << "; " << origin;
    m_link.updatePresence(presence, deny);
}

void PresenceMirror::lyncPresenceChanged(const PresenceInfo& presence)
{
    // On the plug-in's thread: nothing may leave.
    platform::guardedCall(
        [&] {
            APP_LOG << "Lync presence changed=" << presence.id;
            // Mapped before the lock is taken, so reading and parsing the setting does not hold up
            // the other threads.
            const QString name = PresenceMapping::velkPresenceForLync(presence);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto now = m_clock();
                // Expired entries go first, so they do not take up room in the list.
                dropExpiredLocked(now);
                // Recorded as the last presence too, so a report of the same status that arrives
                // after its entry has expired is no change and causes no push.
                m_lastPresence = name;
                // Newer than any server report still to be pushed.
                m_pending.push = false;
                // Noted before setStatus is called, so even an immediate report finds its entry.
                m_sent.pushDroppingOldest(Sent{name, now}, [](const Sent& oldest) {
                    APP_LOG_AT("PresenceMirror::lyncPresenceChanged")
                        << SentLimits.entries << " statuses sent for Lync wait for their report, forgetting status="
                        << oldest.status.toStdString() << "; more are forgotten without a line until half are gone";
                });
            }
            // Called with m_mutex released, so the callback may use lastPresence without deadlock.
            if (m_callbacks.setStatus)
                m_callbacks.setStatus(name);
        },
        logPresenceFailure);
}

// A link that is not ready gives an empty list without an alert. A failure gives an empty list as
// well, but is logged and raises the alert if one is set.
std::vector<PresenceInfo> PresenceMirror::getCustomPresences()
{
    std::vector<PresenceInfo> presences;
    platform::guardedCall(
        [&] {
            APP_LOG << "Update Lync presence";
            if (m_link.isReady())
                presences = m_link.customPresences();
        },
        [this](const char* failure) {
            logPresenceFailure(failure);
            if (m_callbacks.alert)
                m_callbacks.alert(2, QStringLiteral("Lync unable to update presence."), -1);
        });
    return presences;
}
