#pragma once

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
// No echo: a status sent to the server on the chat client's behalf comes
// back as a server report; such reports, within EchoWindow, are consumed
// rather than pushed back to the chat client, together with the older ones
// still pending; at most SentLimits of them are pending, the oldest giving
// way. (The plug-in itself never reports a presence the program set.) The last status sits under a mutex of its own,
// never held while the plug-in is called, since the plug-in may report a change from inside that call.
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

    PresenceMirror(LyncLink& link, Callbacks callbacks, Clock clock = Clock());

    // Phone system to chat client: the server's report of the user's own
    // status. Remembered as the last status; pushed through the mapping
    // when it differs from the previous one, the link is ready and it is
    // not the report of a status sent on the chat client's behalf. The
    // caller holds the controller's chat-client lock.
    void presenceUpdate(const std::string& status);
    // Pushes the last status (the process checker, once the link is built);
    // nothing while it is empty. The caller holds the chat-client lock.
    void pushLastPresence();
    // Chat client to phone system: the plug-in's presence-changed callback,
    // on the plug-in's thread. Sent to the server, mapped, every time.
    void lyncPresenceChanged(const PresenceInfo& presence);
    // The chat client's custom presences for the mapping dialog; empty
    // without an instance, or (with an alert) when the plug-in fails.
    std::vector<PresenceInfo> getCustomPresences();

    QString lastPresence() const;

private:
    struct Sent
    {
        QString status;
        std::chrono::steady_clock::time_point at;
    };

    void setLyncPresence(const QString& status);
    // Under m_mutex.
    void dropExpiredLocked(std::chrono::steady_clock::time_point now);
    bool consumeEchoLocked(const QString& status, std::chrono::steady_clock::time_point now);
    static size_t sentFootprint(const Sent& sent);

    LyncLink& m_link;
    Callbacks m_callbacks;
    Clock m_clock;
    mutable std::mutex m_mutex;
    QString m_lastPresence;
    BoundedList<Sent> m_sent{SentLimits, &PresenceMirror::sentFootprint};
};
