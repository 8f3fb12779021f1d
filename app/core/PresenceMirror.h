#pragma once

#include "app/core/CoalescingWorker.h"
#include "app/core/PresenceInfo.h"
#include "protocol/events/BoundedList.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class LyncLink;

// Keeps the user's presence alike in the phone system and in the chat
// client, through the two presence mappings and the link's plug-in
// instance.
//
// Phone system to chat client: the dispatch thread only records the
// server's report; only the newest status matters to the chat client, so
// one pending update, the newest winning, is pushed by a thread of its own,
// once per burst of reports and with one log line. The push holds the link
// lock, which the link's reload holds too, so it never reaches a plug-in
// being unloaded and comes before or after a reload, never within.
//
// No echo: a status sent to the server on the chat client's behalf comes
// back as a server report; such reports, within EchoWindow, are consumed
// rather than pushed back to the chat client, together with the older ones
// still pending; at most SentLimits of them are pending, the oldest giving
// way. (The plug-in itself never reports a presence the program set.) The
// state sits under a mutex of its own, never held while the plug-in is
// called, since the plug-in may report a change from inside that call.
class PresenceMirror
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds EchoWindow{10};
    // A chat client that changes its presence in a burst must not grow the
    // pending statuses without end.
    static constexpr StoreLimits SentLimits{64, 64u << 10};

    struct Callbacks
    {
        // Sends a status to the server as a manual change (not automatic).
        std::function<void(const QString& status)> setStatus;
        // An alert for the user (severity 2, text, milliseconds -1).
        std::function<void(int severity, const QString& text, int milliseconds)> alert;
    };

    // linkLock: held while the status is pushed; the link's reload holds it.
    PresenceMirror(LyncLink& link, std::mutex& linkLock, Callbacks callbacks, Clock clock = Clock());
    // Calls stop().
    ~PresenceMirror();

    PresenceMirror(const PresenceMirror&) = delete;
    PresenceMirror& operator=(const PresenceMirror&) = delete;

    // Phone system to chat client: the server's report of the user's own
    // status (dispatch thread; returns at once). Remembered as the last
    // status; the newest report is pushed through the mapping when some
    // report of its burst changed the last status, the link is ready then,
    // and no newer change came from the chat client. Reports of statuses
    // sent on the chat client's behalf are consumed.
    void presenceUpdate(const std::string& status);
    // Pushes the last status (the process checker, once the link is built);
    // nothing while it is empty. Returns at once.
    void pushLastPresence();
    // Chat client to phone system: the plug-in's presence-changed callback,
    // on the plug-in's thread. Sent to the server, mapped, every time; a
    // push still pending is dropped, the chat client's change being newer.
    void lyncPresenceChanged(const PresenceInfo& presence);
    // The chat client's custom presences for the mapping dialog; empty
    // without an instance, or (with an alert) when the plug-in fails.
    std::vector<PresenceInfo> getCustomPresences();

    // No push starts any more; waits for the one running.
    void stop();
    // Whether a push is pending or running.
    bool isPushing() const { return m_pusher.isBusy(); }
    QString lastPresence() const;

private:
    struct Sent
    {
        QString status;
        std::chrono::steady_clock::time_point at;
    };
    // What the reports since the last push left for the next one.
    struct Pending
    {
        QString status;     // the newest status
        bool push = false;  // to be pushed
        size_t reports = 0; // server reports it stands for
    };

    // The pusher's thread.
    void pushPending();
    void setLyncPresence(const QString& status, const std::string& origin);
    // Under m_mutex.
    void dropExpiredLocked(std::chrono::steady_clock::time_point now);
    bool consumeEchoLocked(const QString& status, std::chrono::steady_clock::time_point now);
    static size_t sentFootprint(const Sent& sent);

    LyncLink& m_link;
    std::mutex& m_linkLock;
    Callbacks m_callbacks;
    Clock m_clock;
    mutable std::mutex m_mutex;
    QString m_lastPresence;
    BoundedList<Sent> m_sent{SentLimits, &PresenceMirror::sentFootprint};
    Pending m_pending;
    CoalescingWorker m_pusher; // last: its thread uses the members above
};
