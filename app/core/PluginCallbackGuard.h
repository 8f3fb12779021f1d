#pragma once

#include "app/core/LyncPluginApi.h"
#include "app/core/PresenceInfo.h"

#include <condition_variable>
#include <functional>
#include <mutex>

// Stands between one plug-in instance and the program's callbacks. The
// plug-in calls through it with it as context; once disarmed, calls are
// dropped, and disarming waits for a callback that is running, so nothing of
// the program is reached after its owner let go.
class PluginCallbackGuard
{
public:
    using PresenceCallback = std::function<void(const PresenceInfo&)>;
    using StateCallback = std::function<void(int)>;

    PluginCallbackGuard(PresenceCallback presence, StateCallback state);
    PluginCallbackGuard(const PluginCallbackGuard&) = delete;
    PluginCallbackGuard& operator=(const PluginCallbackGuard&) = delete;

    // The record handed to CreatePluginInstance.
    LyncPluginCallbacks callbacks();
    // Drops every later call; waits until a running one has returned, unless
    // it is the calling thread itself that runs it.
    void disarm();
    bool isArmed() const;

private:
    static void presenceChanged(void* context, const LyncPresence* presence) noexcept;
    static void stateChanged(void* context, int32_t state) noexcept;
    template <typename Call> void deliver(const char* what, Call&& call);

    PresenceCallback m_presence;
    StateCallback m_state;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_armed = true;
    int m_running = 0;
};
