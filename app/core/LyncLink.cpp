/*
 * Keeps the link to the chat client through a plug-in: an instance id, zero when there is none,
 * and a listener for contacts handed over. setUp() stores the instance before it starts the
 * listener. A contact then arrives on the listener's thread, is resolved to phones and goes to the
 * call callback. Plug-in calls that use the stored instance hold the guard shared, while replacing
 * or releasing it takes the guard exclusively, so no instance is released in the middle of such a
 * call.
 */
#include "app/core/LyncLink.h"

#include "platform/GuardedCall.h"
#include "platform/ProcessList.h"
#include "platform/UnboundedWait.h"
#include "Shared/Util/AppLogPlace.h"

#include <mutex>

namespace {

constexpr int LyncPluginId = 1;

} // namespace

const std::vector<std::string>& LyncLink::lyncProcessNames()
{
    static const std::vector<std::string> names{"zavudidiredo.exe", "lync.exe"};
    return names;
}

LyncLink::LyncLink(PluginManager& plugins, Callbacks callbacks)
    : m_plugins(plugins)
    , m_callbacks(std::move(callbacks))
    , m_listener([this](const QString& contact) { handleRequest(contact); })
{}

LyncLink::~LyncLink()
{
    stop();
}

int LyncLink::findLyncProcess()
{
    return platform::ProcessList::findByExecutableName(lyncProcessNames());
}

bool LyncLink::setUp()
{
    APP_LOG_AT("QtUiThread::initLyncConnector") << "Lync init started";
    const PluginInfo info = m_plugins.getPluginInfo(LyncPluginId);
    // Information under another id is not kept, so what was saved earlier stays usable for a later
    // reload.
    if (info.id == LyncPluginId)
        m_pluginInfo = info;

    // The lambda limits the wait mark to the plug-in's call. The guard is not held yet, so a slow
    // set-up does not block presence updates or number lookups.
    const int instance = [this] {
        const platform::UnboundedWait inside("the GUI thread, inside the chat-client plug-in's set-up call");
        return m_plugins.getLyncInstance(m_callbacks.presenceChanged, m_callbacks.stateChanged);
    }();
    if (instance == 0) {
        APP_LOG_AT("QtUiThread::initLyncConnector") << "unable to init Lync connector";
        return false;
    }
    {
        std::unique_lock<std::shared_mutex> guard(m_instanceGuard);
        // An id that comes back unchanged must not be released, as it is the one just stored: with
        // 3 held, getting 3 releases nothing, while getting 4 releases 3.
        const int previous = m_instance.exchange(instance);
        if (previous != 0 && previous != instance)
            m_plugins.releaseLyncInstance(previous);
    }
    m_lyncProcessId.store(findLyncProcess());
    m_listener.start();
    return true;
}

void LyncLink::releaseInstance()
{
    std::unique_lock<std::shared_mutex> guard(m_instanceGuard);
    m_plugins.releaseLyncInstance(m_instance.exchange(0));
}

void LyncLink::release()
{
    // Unlike stop(), this leaves the listener running; handleRequest() drops what arrives until
    // setUp() stores an instance again.
    m_lyncProcessId.store(-1);
    releaseInstance();
}

void LyncLink::stop()
{
    if (m_instance.load() != 0) {
        m_lyncProcessId.store(-1);
        releaseInstance();
    }
    // Needed even without an instance, since release() leaves the listener on. The guard is free
    // by now: a request still in handleRequest() may need it before the listener can end.
    m_listener.stop();
}

LyncLink::ReloadResult LyncLink::reload(const std::function<void()>& buildLink)
{
    // Read before the plug-in is freed, because loading it again below depends on this
    // information.
    const PluginInfo info = m_plugins.getPluginInfo(LyncPluginId);
    if (info.id == LyncPluginId)
        m_pluginInfo = info;
    // The instance has to go before the plug-in it belongs to is freed.
    stop();
    m_plugins.freePlugin(LyncPluginId);

    APP_LOG_AT("QtUiThread::initLyncReload") << "try to reload plugin, we may after sleep/hibernate";
    m_plugins.loadPlugin(m_pluginInfo);
    const bool loaded = m_plugins.getPluginModule(LyncPluginId) != nullptr;
    if (loaded && buildLink)
        buildLink();
    // buildLink returns nothing, so its success is judged by whether an instance is now held. If
    // not, the plug-in is freed again, and the result tells a plug-in that did not load from one
    // that loaded but gave no instance.
    if (loaded && isReady())
        return ReloadResult::Linked;
    APP_LOG_AT("QtUiThread::initLyncReload") << "unable to load plugin right now, wait till it available";
    m_plugins.freePlugin(m_pluginInfo.id);
    return loaded ? ReloadResult::NoInstance : ReloadResult::NotLoaded;
}

bool LyncLink::loadSavedPlugin()
{
    if (m_plugins.getPluginModule(LyncPluginId) != nullptr)
        return true;
    // Another id here means that neither setUp() nor reload() has saved the plug-in's information,
    // so there is nothing to load from.
    if (m_pluginInfo.id != LyncPluginId)
        return false;
    m_plugins.loadPlugin(m_pluginInfo);
    return m_plugins.getPluginModule(LyncPluginId) != nullptr;
}

bool LyncLink::isReady() const
{
    return m_instance.load() != 0 && m_plugins.getPluginModule(LyncPluginId) != nullptr;
}

bool LyncLink::updatePresence(const PresenceInfo& presence, bool denyAutoPresence)
{
    std::shared_lock<std::shared_mutex> guard(m_instanceGuard);
    const int instance = m_instance.load();
    if (instance == 0)
        return false;
    // True means only that the update was passed on; its outcome is not reported.
    m_plugins.updateLyncPresence(instance, presence, denyAutoPresence);
    return true;
}

std::vector<PresenceInfo> LyncLink::customPresences()
{
    std::shared_lock<std::shared_mutex> guard(m_instanceGuard);
    const int instance = m_instance.load();
    // The caller cannot tell a missing instance from a plug-in that has no custom presences.
    if (instance == 0)
        return {};
    const platform::UnboundedWait inside("the GUI thread, inside the chat-client plug-in's custom presences call");
    return m_plugins.getCustomPresences(instance);
}

void LyncLink::handleRequest(const QString& contact)
{
    const std::string text = contact.toStdString();
    PhoneCollection phones;
    // Returning early from the lambda still counts as a completed call. Without this flag a
    // dropped request would go on to be logged as a contact without phones.
    bool dropped = false;
    const bool resolved = platform::guardedCall(
        [&] {
            // Held through the whole lookup, so releaseInstance() waits until the plug-in has
            // answered.
            std::shared_lock<std::shared_mutex> guard(m_instanceGuard);
            const int instance = m_instance.load();
            if (instance == 0 || !m_plugins.isPluginLoaded(LyncPluginId)) {
                // Never dialled later: the user asked for this call now.
                APP_LOG_AT("QtUiThread::handleLyncCallRequest") << "Lync is not ready, request dropped=" << text;
                dropped = true;
                return;
            }
            const platform::UnboundedWait inside("the hand-over listener's thread, inside the chat-client plug-in's "
                                                 "number lookup");
            phones = m_plugins.resolvePhoneNumber(instance, contact.toStdWString());
        },
        [this](const char* failure) {
            const char* reason = failure ? failure : "unknown exception";
            APP_LOG << "Error of resolving phone=" << reason;
            if (m_callbacks.callFailed)
                m_callbacks.callFailed(QString::fromUtf8(reason));
        });
    if (!resolved || dropped)
        return;
    if (phones.empty()) {
        APP_LOG << "Unable to resolve phones for contact=" << text;
        return;
    }
    // The guard is free again, so a slow callback does not hold up a release. It runs on the
    // listener's thread.
    if (m_callbacks.callRequested)
        m_callbacks.callRequested(phones);
}
