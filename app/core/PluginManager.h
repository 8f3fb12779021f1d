#pragma once

#include "app/core/PhoneNumberInfo.h"
#include "app/core/PluginCallbackGuard.h"
#include "app/core/PluginInfo.h"
#include "app/core/PresenceInfo.h"

#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace platform {
class DynamicLibrary;
}

// Loads the plug-ins named in the settings store's "Plugins" group (one
// sub-group per plug-in with the values Id and Path) and calls the exports
// of the chat-client plug-in, id 1, the only one recognised. A plug-in is
// unloaded only when no call into it is running and none can follow: export
// calls hold the entries shared, loading and unloading hold them alone, and
// the instances' callbacks pass through guards that are disarmed first.
class PluginManager
{
public:
    using PresenceCallback = PluginCallbackGuard::PresenceCallback;
    using StateCallback = PluginCallbackGuard::StateCallback;
    // Stands for the third callback of the chat-client link, always empty;
    // the plug-in interface has no place for it.
    using UnusedCallback = std::function<void()>;

    // Scans the store and loads the first plug-in with Id 1. logPath is the
    // program's log file, with %NAME% references expanded for each new
    // instance, handed to the plug-in.
    explicit PluginManager(const std::wstring& logPath = std::wstring());
    // Releases instances still open and unloads every plug-in, in list order.
    ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // Loads the shared object at info.path, which must be absolute, and
    // appends it when it loads and speaks this program's interface version.
    void loadPlugin(const PluginInfo& info);
    // Unloads the first plug-in with id, after its instances are released.
    void freePlugin(int id);
    PluginInfo getPluginInfo(int id) const;
    bool isPluginLoaded(int id) const;
    // The loaded library of id, or null; valid until that plug-in is freed.
    const platform::DynamicLibrary* getPluginModule(int id) const;
    static bool isSupportedPluginId(int id);

    // The callbacks run on the plug-in's threads; they must not load or
    // unload plug-ins (hand such work to another thread, as queued signals do).
    // The exports of plug-in 1. Each returns its empty result when plug-in 1
    // is not loaded, or when its export is missing (reported each time).
    // An error status of resolvePhoneNumber, getCustomPresences and
    // updateLyncPresence is thrown as std::runtime_error.
    int getLyncInstance(PresenceCallback presenceCallback, StateCallback stateCallback,
                        UnusedCallback unused = UnusedCallback());
    std::vector<PhoneNumberInfo> resolvePhoneNumber(int instance, const std::wstring& contact);
    std::vector<PresenceInfo> getCustomPresences(int instance);
    void updateLyncPresence(int instance, const PresenceInfo& presence, bool denyAutoPresence);
    // Disarms the instance's callbacks, then releases it in the plug-in.
    void releaseLyncInstance(int instance);

private:
    struct Entry
    {
        std::unique_ptr<platform::DynamicLibrary> module;
        PluginInfo info;
    };

    const Entry* findLocked(int id) const;
    // The export of plug-in 1, or null; a missing export is reported.
    void* exportLocked(const char* name, const wchar_t* function, int line) const;
    void releaseLocked(void* releaseExport, int instance);
    void releaseOpenInstancesLocked(const platform::DynamicLibrary& module);
    void unloadLocked(Entry& entry);

    std::wstring m_logPath;
    mutable std::shared_mutex m_entriesLock;
    std::vector<Entry> m_entries;

    std::mutex m_guardsMutex;
    std::map<int, std::shared_ptr<PluginCallbackGuard>> m_openInstances;
    // Released instances' guards stay until their plug-in is unloaded, so a
    // late call of a faulty plug-in finds a disarmed guard, not freed memory.
    std::vector<std::shared_ptr<PluginCallbackGuard>> m_retiredGuards;
};
