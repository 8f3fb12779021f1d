#pragma once

#include "app/core/PhoneCollection.h"
#include "app/core/PresenceInfo.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class LyncLink;
class PluginManager;
class PresenceMirror;
class QTimer;

// Keeps the chat-client link alive: builds it at start, reacts to the
// states the plug-in reports, and watches for the chat client's process
// while the link is down. Owns the link and the presence mirror that uses
// it. Lives on the GUI thread; the plug-in's and the listener's threads
// reach it through the link's callbacks and have their work queued here.
class LyncSupervisor : public QObject
{
    Q_OBJECT

public:
    // The chat client's states as the plug-in reports them.
    enum class LyncState
    {
        Unavailable = -1,
        SignedOut = 1,
        Ready = 3,
        Closed = 4,
    };
    // What a reported state asks of the link.
    enum class Reaction
    {
        None,
        Release, // let the instance go and watch for the process
        Reload,  // unload the plug-in and build the link again
    };
    static Reaction reactionTo(int state, bool hasInstance);

    // The steps queued to the GUI thread, as they are queued.
    enum class Step
    {
        Release,
        Reload,
        StartChecker,
    };

    struct Callbacks
    {
        // An alert for the user (severity, text, milliseconds; -1: stays).
        std::function<void(int severity, const QString& text, int milliseconds)> alert;
        // A call the chat client asked for (listener thread).
        std::function<void(const PhoneCollection& phones)> callRequested;
        // Sends the chat client's presence to the server as a manual change.
        std::function<void(const QString& status)> setStatus;
        // Told of each step queued (any thread); may be empty.
        std::function<void(Step step)> queued;
    };

    struct Options
    {
        // The period of the process checker.
        int checkIntervalMs = 3000;
        // The id of a running chat client, or -1; empty: the system's process list.
        std::function<int()> findProcess;
    };

    LyncSupervisor(PluginManager& plugins, Callbacks callbacks, Options options, QObject* parent = nullptr);
    ~LyncSupervisor() override;

    LyncSupervisor(const LyncSupervisor&) = delete;
    LyncSupervisor& operator=(const LyncSupervisor&) = delete;

    LyncLink* link() const { return m_link.get(); }
    bool isChecking() const { return m_checkerTimer != nullptr; }

    // GUI thread: the link's set-up at start (starts the checker when it fails),
    // its rebuild, the checker and its ticks, and the release of the instance.
    void initPlugin();
    void reload();
    void startChecker();
    void checkProcess();
    void release();
    // Stops the link and the checker: the program's end.
    void stop();

    // The server's report of the user's own status (dispatch thread):
    // recorded, and pushed to the chat client by the mirror's own thread.
    void presenceUpdate(const std::string& status);
    // Whether a presence push to the chat client is pending or running.
    bool isPushingPresence() const;
    std::vector<PresenceInfo> customPresences();

private:
    // The link's set-up with its notice; true when an instance exists.
    bool initLyncConnector();
    // The plug-in's state callback (plug-in thread).
    void stateChanged(int state);
    void queue(Step step, void (LyncSupervisor::*work)());

    PluginManager& m_plugins;
    Callbacks m_callbacks;
    Options m_options;
    // Taken by the reload and the presence pushes, which use the same instance:
    // a push never reaches a plug-in being unloaded.
    std::mutex m_lyncLock;
    // The mirror uses the link, so it goes first.
    std::unique_ptr<LyncLink> m_link;
    std::unique_ptr<PresenceMirror> m_mirror;
    QTimer* m_checkerTimer = nullptr;
};
