/*
 * Reads the plug-in list from the user's settings, loads a chat-client library named there and
 * forwards calls to its C exports. The constructor picks the entry and loadPlugin checks and keeps
 * it; an export call then looks up its address, passes text as UTF-8 and gathers lists through a
 * sink. Export calls hold m_entriesLock shared from look-up to return, while loading and unloading
 * hold it alone. m_guardsMutex covers the open and retired guards and is taken after
 * m_entriesLock. A guard moves from open to retired on release and is destroyed only after the
 * library is unloaded.
 */
#include "app/core/PluginManager.h"

#include "app/core/LyncPluginApi.h"
#include "platform/DynamicLibrary.h"
#include "platform/GuardedCall.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace {

constexpr int LyncPluginId = 1;

// Copies the pointer's bytes because C++ does not guarantee a cast between data and function
// pointers. A missing symbol stays null, so callers test the result, or the address beforehand,
// before calling.
template <typename Fn> Fn asFunction(void* address)
{
    Fn function = nullptr;
    static_assert(sizeof function == sizeof address, "function and data pointers differ in size");
    std::memcpy(&function, &address, sizeof function);
    return function;
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Null text gives an empty string whatever the length says. The explicit length means that the
// plug-in's text needs no terminator.
std::wstring wideFromUtf8(const char* text, size_t length)
{
    return text ? TextConvert::fromUtf8(std::string(text, length)) : std::wstring();
}

// Turns a plug-in status into an exception naming the calling method: status 7 from
// updateLyncPresence reads "PluginManager::updateLyncPresence; plugin error=7".
void throwOnError(int32_t status, const char* function)
{
    if (status == LYNC_PLUGIN_OK)
        return;
    throw std::runtime_error(std::string(function) + "; plugin error=" + std::to_string(status));
}

// Collects what the resolve export reports, one call of add per number. The plug-in passes the
// sink back as context, since a plain C function pointer cannot carry state.
struct PhoneNumberSink
{
    std::vector<PhoneNumberInfo> numbers;
    bool failed = false;

    static void add(void* context, int32_t type, const char* number, size_t length) noexcept
    {
        auto* sink = static_cast<PhoneNumberSink*>(context);
        // An exception must not unwind into the plug-in's frames, so a failure is only noted here;
        // the caller looks at the flag once the export has returned and then throws instead of
        // handing out a partial list.
        if (!platform::guardedCall(
                [&] {
                    sink->numbers.push_back(PhoneNumberInfo{type, wideFromUtf8(number, length)});
                },
                [](const char*) {}))
            sink->failed = true;
    }
};

struct PresenceListSink
{
    std::vector<PresenceInfo> presences;
    bool failed = false;

    static void add(void* context, const LyncPresence* presence) noexcept
    {
        auto* sink = static_cast<PresenceListSink*>(context);
        // A null presence is skipped and does not count as a failure.
        if (!presence)
            return;
        if (!platform::guardedCall(
                [&] {
                    sink->presences.emplace_back(presence->id, wideFromUtf8(presence->name, presence->nameLength),
                                                 presence->type);
                },
                [](const char*) {}))
            sink->failed = true;
    }
};

} // namespace

// Groups are tried in the order childGroups gives. With Ids 5, 1 and 1, the first is logged as
// unsupported, the second goes to loadPlugin and the third is not looked at. A missing or
// non-numeric Id reads as 0 and is unsupported too. loadPlugin takes the lock itself, so it must
// not be held here.
PluginManager::PluginManager(const std::wstring& logPath)
    : m_logPath(logPath)
{
    QScopedPointer<QSettings> settings(QtUtil::CreateSettings(QSettings::UserScope));
    settings->beginGroup("Plugins");
    const QStringList names = settings->childGroups();
    for (const QString& name : names) {
        PluginInfo candidate;
        candidate.id = isSupportedPluginId(settings->value(name + "/Id").toInt()) ? LyncPluginId : 0;
        candidate.path = settings->value(name + "/Path").toString();
        candidate.name = name;
        APP_LOG_AT("PluginManager::PluginManager") << "pluginId=" << candidate.id << ", path=" << utf8(candidate.path);
        if (candidate.id == LyncPluginId) {
            // Only the first chat-client plug-in counts, whether it loads or not.
            loadPlugin(candidate);
            break;
        }
        APP_LOG_AT("PluginManager::PluginManager") << "unsupported plugin";
    }
}

PluginManager::~PluginManager()
{
    // Waits for export calls still running and keeps new ones out while the libraries go.
    std::unique_lock<std::shared_mutex> lock(m_entriesLock);
    for (Entry& entry : m_entries)
        unloadLocked(entry);
    m_entries.clear();
    std::lock_guard<std::mutex> guards(m_guardsMutex);
    m_retiredGuards.clear();
}

bool PluginManager::isSupportedPluginId(int id)
{
    return id == LyncPluginId;
}

void PluginManager::loadPlugin(const PluginInfo& info)
{
    std::unique_lock<std::shared_mutex> lock(m_entriesLock);
    // A bare name would be looked up along the loader's search path.
    if (info.path.isEmpty() || !QFileInfo(info.path).isAbsolute()) {
        APP_LOG_AT("PluginManager::loadPlugin") << "plugin path is not absolute=" << utf8(info.path);
        return;
    }
    // Owned locally until the checks below pass, so an early return leaves m_entries untouched.
    auto module = std::make_unique<platform::DynamicLibrary>();
    const bool loaded = module->load(QFile::encodeName(info.path).toStdString());
    WinUtil::CheckResult(loaded, L"PluginManager", L"PluginManager::loadPlugin", 44);
    if (!loaded) {
        APP_LOG_AT("PluginManager::loadPlugin") << "plugin load error=" << module->errorText();
        return;
    }
    const auto version = asFunction<LyncPluginApiVersionFn>(module->symbol(LYNC_PLUGIN_EXPORT_API_VERSION));
    // A library without the version export counts as version 0 and goes through the same
    // comparison as the others.
    const int32_t pluginVersion = version ? version() : 0;
    if (pluginVersion != LYNC_PLUGIN_API_VERSION) {
        APP_LOG_AT("PluginManager::loadPlugin") << "plugin version mismatch=" << pluginVersion;
        return; // nothing of it has run but its loader: safe to unload here
    }
    // The library object lives on the heap, so pointers given out by getPluginModule survive when
    // the vector grows and moves its entries.
    m_entries.push_back(Entry{std::move(module), info});
    APP_LOG_AT("PluginManager::loadPlugin") << "plugin loaded=" << info.id << ", plugins size()=" << m_entries.size();
}

// Removes one entry per call. If another loaded entry has the same id, it becomes the one
// findLocked returns from then on.
void PluginManager::freePlugin(int id)
{
    std::unique_lock<std::shared_mutex> lock(m_entriesLock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->info.id != id)
            continue;
        unloadLocked(*it);
        APP_LOG_AT("PluginManager::freePlugin") << "plugin unloaded=" << id;
        // Erasing invalidates the iterator, so the loop must end here.
        m_entries.erase(it);
        return;
    }
    // Nothing to unload: never hand the loader a null module.
    APP_LOG_AT("PluginManager::freePlugin") << "no plugin found=" << id;
}

// Returns a copy, as the entry may be gone once the lock is released. An unknown id gives a
// default record with id 0 and empty strings.
PluginInfo PluginManager::getPluginInfo(int id) const
{
    std::shared_lock<std::shared_mutex> lock(m_entriesLock);
    const Entry* entry = findLocked(id);
    return entry ? entry->info : PluginInfo();
}

bool PluginManager::isPluginLoaded(int id) const
{
    std::shared_lock<std::shared_mutex> lock(m_entriesLock);
    const bool loaded = findLocked(id) != nullptr;
    if (loaded)
        APP_LOG_AT("PluginManager::isPluginLoaded") << "plugin loaded=" << id;
    else
        APP_LOG_AT("PluginManager::isPluginLoaded") << "no plugin found=" << id;
    return loaded;
}

const platform::DynamicLibrary* PluginManager::getPluginModule(int id) const
{
    std::shared_lock<std::shared_mutex> lock(m_entriesLock);
    const Entry* entry = findLocked(id);
    return entry ? entry->module.get() : nullptr;
}

// The caller holds m_entriesLock, shared or alone, and may use the pointer only that long. The
// first loaded entry with the id wins, which decides which library serves the exports.
const PluginManager::Entry* PluginManager::findLocked(int id) const
{
    for (const Entry& entry : m_entries)
        if (entry.info.id == id && entry.module && entry.module->isLoaded())
            return &entry;
    return nullptr;
}

// A plug-in that is not loaded gives null without a report; only a missing export reaches
// CheckResult. The address is good only while the caller keeps m_entriesLock, because unloading
// would leave it dangling.
void* PluginManager::exportLocked(const char* name, const wchar_t* function, int line) const
{
    const Entry* entry = findLocked(LyncPluginId);
    if (!entry)
        return nullptr;
    void* address = entry->module->symbol(name);
    WinUtil::CheckResult(address != nullptr, L"PluginManager", function, line);
    return address;
}

int PluginManager::getLyncInstance(PresenceCallback presenceCallback, StateCallback stateCallback,
                                   UnusedCallback unused)
{
    (void)unused;
    std::shared_lock<std::shared_mutex> lock(m_entriesLock);
    const auto create = asFunction<CreatePluginInstanceFn>(
        exportLocked(LYNC_PLUGIN_EXPORT_CREATE, L"PluginManager::getLyncInstance", 104));
    if (!create)
        return 0;
    // The guard exists before the instance does, so callbacks made while create is still running
    // already have a target.
    auto guard = std::make_shared<PluginCallbackGuard>(std::move(presenceCallback), std::move(stateCallback));
    const LyncPluginCallbacks callbacks = guard->callbacks();
    const std::string logPath = TextConvert::toUtf8(WinUtil::DecodePath(m_logPath));
    const int32_t instance = create(&callbacks, logPath.data(), logPath.size());

    std::lock_guard<std::mutex> guards(m_guardsMutex);
    // Zero means that no instance was made. The plug-in has still seen the guard's address, so the
    // guard is disarmed and retired rather than destroyed.
    if (instance == 0) {
        guard->disarm();
        m_retiredGuards.push_back(std::move(guard));
        return 0;
    }
    // A new number gets an empty slot. A filled slot means the plug-in handed out a number that is
    // still open here, so the older guard is retired before the new one takes its place.
    auto& slot = m_openInstances[instance];
    if (slot) {
        slot->disarm();
        m_retiredGuards.push_back(std::move(slot));
    }
    slot = std::move(guard);
    return instance;
}

// The numbers arrive through PhoneNumberSink::add while the export runs, so the sink and the UTF-8
// name must both outlive the call.
std::vector<PhoneNumberInfo> PluginManager::resolvePhoneNumber(int instance, const std::wstring& contact)
{
    std::shared_lock<std::shared_mutex> lock(m_entriesLock);
    const auto resolve = asFunction<ResolvePhoneNumberFn>(
        exportLocked(LYNC_PLUGIN_EXPORT_RESOLVE, L"PluginManager::resolvePhoneNumber", 120));
    if (!resolve)
        return {};
    const std::string name = TextConvert::toUtf8(contact);
    PhoneNumberSink sink;
    const int32_t status = resolve(instance, name.data(), name.size(), &PhoneNumberSink::add, &sink);
    // The status is checked first: an error throws and discards whatever was collected.
    throwOnError(status, "PluginManager::resolvePhoneNumber");
    if (sink.failed)
        throw std::runtime_error("PluginManager::resolvePhoneNumber; out of memory");
    // A member of a local is not moved implicitly on return; without the move the vector would be
    // copied.
    return std::move(sink.numbers);
}

// Works like resolvePhoneNumber, with the instance as the only input and PresenceListSink as the
// collector.
std::vector<PresenceInfo> PluginManager::getCustomPresences(int instance)
{
    std::shared_lock<std::shared_mutex> lock(m_entriesLock);
    const auto list = asFunction<GetCustomPresencesFn>(
        exportLocked(LYNC_PLUGIN_EXPORT_CUSTOM_PRESENCES, L"PluginManager::getCustomPresences", 135));
    if (!list)
        return {};
    PresenceListSink sink;
    const int32_t status = list(instance, &PresenceListSink::add, &sink);
    throwOnError(status, "PluginManager::getCustomPresences");
    if (sink.failed)
        throw std::runtime_error("PluginManager::getCustomPresences; out of memory");
    return std::move(sink.presences);
}

void PluginManager::updateLyncPresence(int instance, const PresenceInfo& presence, bool denyAutoPresence)
{
    std::shared_lock<std::shared_mutex> lock(m_entriesLock);
    const auto update = asFunction<UpdateLyncPresenceFn>(
        exportLocked(LYNC_PLUGIN_EXPORT_UPDATE_PRESENCE, L"PluginManager::updateLyncPresence", 149));
    if (!update)
        return;
    const std::string name = TextConvert::toUtf8(presence.name);
    // The record only borrows the buffer of name, which must stay alive and unchanged until the
    // export returns.
    const LyncPresence value{presence.id, name.data(), name.size(), presence.type};
    throwOnError(update(instance, &value, denyAutoPresence ? 1 : 0), "PluginManager::updateLyncPresence");
}

void PluginManager::releaseLyncInstance(int instance)
{
    std::shared_lock<std::shared_mutex> lock(m_entriesLock);
    void* release = exportLocked(LYNC_PLUGIN_EXPORT_RELEASE, L"PluginManager::releaseLyncInstance", 162);
    if (release)
        releaseLocked(release, instance);
}

// The caller holds m_entriesLock and has checked that releaseExport is not null. A number with no
// open guard is still passed to the plug-in, whose status then tells whether it knew it.
void PluginManager::releaseLocked(void* releaseExport, int instance)
{
    std::shared_ptr<PluginCallbackGuard> guard;
    {
        // The guard is taken out under the mutex but disarmed after it is released, since
        // disarming can wait for a running callback.
        std::lock_guard<std::mutex> guards(m_guardsMutex);
        auto it = m_openInstances.find(instance);
        if (it != m_openInstances.end()) {
            guard = std::move(it->second);
            m_openInstances.erase(it);
        }
    }
    // The program's side goes first: no callback reaches it from here on.
    if (guard)
        guard->disarm();
    // An error is logged, not thrown, because this also runs while a plug-in is being unloaded and
    // the remaining instances must still be released.
    const int32_t status = asFunction<ReleasePluginInstanceFn>(releaseExport)(instance);
    if (status != LYNC_PLUGIN_OK)
        APP_LOG_AT("PluginManager::releaseLyncInstance") << "plugin error=" << status << ", instance=" << instance;
    if (guard) {
        std::lock_guard<std::mutex> guards(m_guardsMutex);
        m_retiredGuards.push_back(std::move(guard));
    }
}

// The caller holds m_entriesLock alone, so no instance can be opened or released from outside
// between copying the numbers and working through them.
void PluginManager::releaseOpenInstancesLocked(const platform::DynamicLibrary& module)
{
    // The numbers are copied because releaseLocked locks m_guardsMutex itself and erases from the
    // map being walked.
    std::vector<int> open;
    {
        std::lock_guard<std::mutex> guards(m_guardsMutex);
        for (const auto& instance : m_openInstances)
            open.push_back(instance.first);
    }
    if (open.empty())
        return;
    void* release = module.symbol(LYNC_PLUGIN_EXPORT_RELEASE);
    for (const int instance : open) {
        APP_LOG_AT("PluginManager::freePlugin") << "releasing open instance=" << instance;
        if (release) {
            releaseLocked(release, instance);
        } else {
            // Without a release export the instance cannot be closed in the plug-in, but its
            // callbacks are still cut off before the unload.
            std::lock_guard<std::mutex> guards(m_guardsMutex);
            auto& guard = m_openInstances[instance];
            guard->disarm();
            m_retiredGuards.push_back(std::move(guard));
            m_openInstances.erase(instance);
        }
    }
}

// Expects m_entriesLock held alone. The order matters: instances are released while the library's
// code is still mapped, then it is unloaded, and only then are the guards it could call destroyed.
void PluginManager::unloadLocked(Entry& entry)
{
    if (!entry.module)
        return;
    // Instances belong to the first chat-client plug-in, the one the
    // exports are called on.
    const bool servesExports = entry.info.id == LyncPluginId && findLocked(LyncPluginId) == &entry;
    if (servesExports)
        releaseOpenInstancesLocked(*entry.module);
    entry.module->unload();
    // Uses the answer worked out before the unload, since findLocked no longer returns this entry
    // afterwards.
    if (servesExports) {
        std::lock_guard<std::mutex> guards(m_guardsMutex);
        m_retiredGuards.clear();
    }
}
