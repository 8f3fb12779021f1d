#pragma once

#include "app/core/LyncListener.h"
#include "app/core/PhoneCollection.h"
#include "app/core/PluginInfo.h"
#include "app/core/PluginManager.h"
#include "app/core/PresenceInfo.h"

#include <QString>

#include <atomic>
#include <functional>
#include <shared_mutex>
#include <string>
#include <vector>

// The running copy's link to the chat client: the plug-in instance, the
// hand-over listener serving calls requested from the chat client, and the
// plug-in's description kept for a reload. Calls into the plug-in that use
// the instance run under a guard that releasing it waits for, so the plug-in
// never sees an instance that is being released; the plug-in is unloaded
// only after the listener has stopped.
//
// The controller keeps the rest: the process checker's timer, the alerts
// and the queued signals.
class LyncLink
{
public:
    struct Callbacks
    {
        // The plug-in's callbacks, on the plug-in's own threads.
        PluginManager::PresenceCallback presenceChanged;
        PluginManager::StateCallback stateChanged;
        // A requested contact's numbers (never empty), on the listener thread.
        std::function<void(const PhoneCollection& phones)> callRequested;
        // Resolving a requested contact failed, on the listener thread.
        std::function<void(const QString& error)> callFailed;
    };

    // The chat client's executables, as the process checker looks for them.
    static const std::vector<std::string>& lyncProcessNames();

    LyncLink(PluginManager& plugins, Callbacks callbacks);
    // Stops the link.
    ~LyncLink();
    LyncLink(const LyncLink&) = delete;
    LyncLink& operator=(const LyncLink&) = delete;

    // Makes a plug-in instance, notes the chat client's process and starts
    // the hand-over listener (one per link: a relink keeps it). True when
    // the instance exists.
    bool setUp();
    // Lets the instance go (also 0, as the plug-in expects); the listener
    // and the channel stay, and requests arriving meanwhile are dropped.
    void release();
    // Releases the instance, stops the listener and drops the channel.
    void stop();
    enum class ReloadResult
    {
        Linked,     // an instance exists again
        NoInstance, // the plug-in loaded, but buildLink made no instance
        NotLoaded,  // the plug-in did not load
    };
    // Stops the link, unloads the plug-in, loads it again from its saved
    // description and lets buildLink set the link up (the controller's
    // set-up with its notice). Unless that made an instance, the plug-in is
    // left unloaded.
    ReloadResult reload(const std::function<void()>& buildLink);
    // Loads the plug-in from its saved description when it is not loaded
    // (after a failed reload); true when it is loaded. Writes nothing to the
    // log while it is loaded: the process checker calls it on its ticks.
    bool loadSavedPlugin();

    // Plug-in 1 loaded and an instance made. Writes nothing to the log: the
    // presence push asks it once for each burst of reports.
    bool isReady() const;
    int instance() const { return m_instance.load(); }
    bool isListening() const { return m_listener.isRunning(); }
    int lyncProcessId() const { return m_lyncProcessId.load(); }
    void setLyncProcessId(int pid) { m_lyncProcessId.store(pid); }
    // The id of a running chat client, or -1.
    static int findLyncProcess();

    // Calls on the instance; errors of the plug-in are thrown. Without an
    // instance nothing is called (false, or an empty list).
    bool updatePresence(const PresenceInfo& presence, bool denyAutoPresence);
    std::vector<PresenceInfo> customPresences();

private:
    void handleRequest(const QString& contact);
    void releaseInstance();

    PluginManager& m_plugins;
    Callbacks m_callbacks;
    PluginInfo m_pluginInfo;
    std::atomic<int> m_instance{0};
    std::atomic<int> m_lyncProcessId{-1};
    // Shared by calls on the instance, held alone while it is released.
    mutable std::shared_mutex m_instanceGuard;
    LyncListener m_listener; // last: its thread uses the members above
};
