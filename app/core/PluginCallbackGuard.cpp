/*
 * Passes the plug-in's C callbacks on to C++ handlers, and lets the owner shut them off and wait
 * for those still running. Both static entry points find their guard through the context pointer
 * and go through deliver(), which counts the running calls that disarm() waits for.
 */
#include "app/core/PluginCallbackGuard.h"

#include "platform/GuardedCall.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/TextConvert.h"

#include <string>

namespace {

// The guard whose callback the current thread is running, if any.
thread_local const PluginCallbackGuard* tlsRunningGuard = nullptr;

} // namespace

PluginCallbackGuard::PluginCallbackGuard(PresenceCallback presence, StateCallback state)
    : m_presence(std::move(presence))
    , m_state(std::move(state))
{}

// The context is this object's address, so the guard must stay in place while the plug-in may
// still call.
LyncPluginCallbacks PluginCallbackGuard::callbacks()
{
    return LyncPluginCallbacks{this, &PluginCallbackGuard::presenceChanged, &PluginCallbackGuard::stateChanged};
}

// Later calls are dropped from here on. With two handlers running on other threads, this returns
// when the second ends; called from this guard's own handler, it returns at once while that
// handler is still running.
void PluginCallbackGuard::disarm()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_armed = false;
    if (tlsRunningGuard == this)
        return; // waiting for ourselves would never end
    m_idle.wait(lock, [this] { return m_running == 0; });
}

bool PluginCallbackGuard::isArmed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_armed;
}

template <typename Call> void PluginCallbackGuard::deliver(const char* what, Call&& call)
{
    {
        // Test and count share one lock, so disarm() either sees this call counted or this call
        // sees it disarmed.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_armed)
            return;
        ++m_running;
    }
    // Saved and put back because a handler may lead to another callback on the same thread.
    const PluginCallbackGuard* outer = tlsRunningGuard;
    tlsRunningGuard = this;
    // Nothing may unwind into the plug-in.
    platform::guardedCall(call, [what](const char* failure) {
        const std::string place = std::string("PluginManager::") + what;
        if (failure)
            APP_LOG_AT(place) << "callback failed=" << failure;
        else
            APP_LOG_AT(place) << "callback failed";
    });
    tlsRunningGuard = outer;
    // The handler ran without the lock, so it may call disarm() itself. Notifying under the lock
    // keeps a waiting disarm() from returning before this call is done with the guard.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_running == 0)
        m_idle.notify_all();
}

void PluginCallbackGuard::presenceChanged(void* context, const LyncPresence* presence) noexcept
{
    auto* guard = static_cast<PluginCallbackGuard*>(context);
    if (!guard || !presence)
        return;
    guard->deliver("presenceChanged", [&] {
        if (!guard->m_presence)
            return;
        // The name need not end in a zero and is valid only during this call, so it is copied by
        // its length; a null name becomes an empty one.
        const std::string name = presence->name ? std::string(presence->name, presence->nameLength) : std::string();
        guard->m_presence(PresenceInfo(presence->id, TextConvert::fromUtf8(name), presence->type));
    });
}

void PluginCallbackGuard::stateChanged(void* context, int32_t state) noexcept
{
    auto* guard = static_cast<PluginCallbackGuard*>(context);
    if (!guard)
        return;
    guard->deliver("stateChanged", [&] {
        if (guard->m_state)
            guard->m_state(state);
    });
}
