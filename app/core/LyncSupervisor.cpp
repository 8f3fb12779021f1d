/*
 * Turns the plug-in's state reports and the process checker's ticks into set-up, release and
 * reload of the link. A report arrives on a plug-in thread, reactionTo() picks the reaction, and
 * queue() posts the matching step to the GUI thread, where it runs later. When the link is lost or
 * cannot be made, a timer looks for the chat client's process until the link is up again. Presence
 * reports take another way, through the mirror, which shares m_lyncLock with reload().
 */
#include "app/core/LyncSupervisor.h"

#include "app/core/LyncLink.h"
#include "app/core/PluginManager.h"
#include "app/core/PresenceMirror.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/GuiThread.h"
#include "Shared/Util/QtUtilities.h"

#include <QTimer>

// Unavailable and Closed release even without an instance, which also gets the checker started.
// The other two need one: 3 with an instance gives Reload, 3 without gives None. A number outside
// the enum, such as 2, matches no case and gives None.
LyncSupervisor::Reaction LyncSupervisor::reactionTo(int state, bool hasInstance)
{
    switch (static_cast<LyncState>(state)) {
    case LyncState::Unavailable:
    case LyncState::Closed:
        return Reaction::Release;
    case LyncState::SignedOut:
        return hasInstance ? Reaction::Release : Reaction::None;
    case LyncState::Ready:
        return hasInstance ? Reaction::Reload : Reaction::None;
    }
    return Reaction::None;
}

LyncSupervisor::LyncSupervisor(PluginManager& plugins, Callbacks callbacks, Options options, QObject* parent)
    : QObject(parent)
    , m_plugins(plugins)
    , m_callbacks(std::move(callbacks))
    , m_options(std::move(options))
{
    if (!m_options.findProcess)
        m_options.findProcess = &LyncLink::findLyncProcess;
    LyncLink::Callbacks linkCallbacks;
    // The link is made before the mirror, so a report could come while there is no mirror yet.
    linkCallbacks.presenceChanged = [this](const PresenceInfo& presence) {
        if (m_mirror)
            m_mirror->lyncPresenceChanged(presence);
    };
    linkCallbacks.stateChanged = [this](int state) { stateChanged(state); };
    linkCallbacks.callRequested = [this](const PhoneCollection& phones) { m_callbacks.callRequested(phones); };
    // The plug-in's error text is left out; the user gets a fixed message that stays.
    linkCallbacks.callFailed = [this](const QString&) { m_callbacks.alert(2, tr("Lync unable to start call."), -1); };
    m_link = std::make_unique<LyncLink>(m_plugins, linkCallbacks);
    PresenceMirror::Callbacks mirrorCallbacks;
    mirrorCallbacks.setStatus = [this](const QString& status) { m_callbacks.setStatus(status); };
    mirrorCallbacks.alert = [this](int severity, const QString& text, int ms) {
        m_callbacks.alert(severity, text, ms);
    };
    // The mirror keeps using the link and the lock, so both must outlive it.
    m_mirror = std::make_unique<PresenceMirror>(*m_link, m_lyncLock, mirrorCallbacks);
}

LyncSupervisor::~LyncSupervisor()
{
    stop();
}

void LyncSupervisor::stop()
{
    // The pusher uses the link.
    m_mirror->stop();
    m_link->stop();
    // Deleting null does nothing, so no running checker is needed here; the reset makes
    // isChecking() false.
    delete m_checkerTimer;
    m_checkerTimer = nullptr;
}

// The observer is told on the calling thread before the step is posted, so it hears of a step
// before that step can run.
void LyncSupervisor::queue(Step step, void (LyncSupervisor::*work)())
{
    if (m_callbacks.queued)
        m_callbacks.queued(step);
    GuiThread::post(this, [this, work] { (this->*work)(); });
}

// Without plug-in 1 nothing is started, not even the checker. When the plug-in is there but no
// instance can be made, the checker takes over.
void LyncSupervisor::initPlugin()
{
    if (!m_plugins.isPluginLoaded(1))
        return;
    if (initLyncConnector())
        return;
    APP_LOG << "QtUiThread::initPluginSlot"
            << "; "
            << "unable to init lync, start lync checker";
    queue(Step::StartChecker, &LyncSupervisor::startChecker);
}

bool LyncSupervisor::initLyncConnector()
{
    // The link writes the set-up's first lines itself.
    if (!m_link->setUp())
        return false;
    m_callbacks.alert(0, tr("Lync has been initialized and ready for work."), 5000);
    APP_LOG << "QtUiThread::initLyncConnector"
            << "; "
            << "Lync init finished";
    return true;
}

// The lock is held for the whole unload, load and set-up, so presence pushes wait until the new
// instance is there. If the plug-in loads but makes no instance, initPlugin() has already queued
// the checker; if it does not load, initPlugin() never ran, so the checker is queued here.
void LyncSupervisor::reload()
{
    std::lock_guard<std::mutex> lock(m_lyncLock);
    // The link is built again as at start, notice and checker included.
    const LyncLink::ReloadResult result = m_link->reload([this] { initPlugin(); });
    // A plug-in that did not load at all is loaded by the checker once it can be.
    if (result == LyncLink::ReloadResult::NotLoaded)
        queue(Step::StartChecker, &LyncSupervisor::startChecker);
}

void LyncSupervisor::startChecker()
{
    // Several steps can each ask for the checker, for example two releases in a row; one timer
    // serves them all.
    if (m_checkerTimer) {
        APP_LOG << "QtUiThread::initLyncCheckerSlot"
                << "; "
                << "lync checker already started";
        return;
    }
    APP_LOG << "QtUiThread::initLyncCheckerSlot"
            << "; "
            << "start lync checker";
    m_checkerTimer = new QTimer(this);
    QTUTIL_CHECK(connect(m_checkerTimer, &QTimer::timeout, this, &LyncSupervisor::checkProcess),
                 "QtUiThread::initLyncCheckerSlot");
    m_checkerTimer->start(m_options.checkIntervalMs);
}

// The tests run left to right, so without a process the plug-in is not touched. With remembered id
// -1 and process 4711 found, the plug-in is loaded if needed and the link set up; on success 4711
// is remembered, and the second test then ends the checker in the same tick.
void LyncSupervisor::checkProcess()
{
    const int pid = m_options.findProcess();
    APP_LOG << "QtUiThread::lyncProcessChecker"
            << "; "
            << "lync processchecker active";
    // After a failed reload the plug-in is loaded again once the chat client is back.
    if (pid != -1 && pid != m_link->lyncProcessId() && m_link->loadSavedPlugin() && initLyncConnector()) {
        m_link->setLyncProcessId(pid);
        // Pushed only once the link is up, because without an instance nothing would be sent.
        m_mirror->pushLastPresence();
        APP_LOG << "QtUiThread::lyncProcessChecker"
                << "; "
                << "Lync process found, stop processing";
    }
    if (m_checkerTimer && m_link->lyncProcessId() != -1 && m_link->lyncProcessId() == pid) {
        APP_LOG << "QtUiThread::lyncProcessChecker"
                << "; "
                << "Lync ready, stop process checking";
        // This runs inside the timer's own timeout signal, so the timer must not be deleted on the
        // spot. Clearing the pointer at once lets startChecker() make a new one.
        m_checkerTimer->deleteLater();
        m_checkerTimer = nullptr;
    }
}

void LyncSupervisor::release()
{
    m_link->release();
    m_callbacks.alert(2, tr("Lync is not available, please start it to continue."), -1);
    queue(Step::StartChecker, &LyncSupervisor::startChecker);
}

// Runs inside a plug-in callback, where releasing the instance is not allowed and would wait for
// this very call. Release and reload are therefore queued.
void LyncSupervisor::stateChanged(int state)
{
    APP_LOG << "State changed to=" << state;
    // The instance is looked at when the report comes, not when the queued step runs.
    switch (reactionTo(state, m_link->instance() != 0)) {
    case Reaction::Release:
        queue(Step::Release, &LyncSupervisor::release);
        break;
    case Reaction::Reload:
        APP_LOG << "QtUiThread::lyncStateChanged"
                << "; "
                << "we are ready to reinit Lync";
        queue(Step::Reload, &LyncSupervisor::reload);
        break;
    case Reaction::None:
        break;
    }
}

void LyncSupervisor::presenceUpdate(const std::string& status)
{
    m_mirror->presenceUpdate(status);
}

bool LyncSupervisor::isPushingPresence() const
{
    return m_mirror->isPushing();
}

std::vector<PresenceInfo> LyncSupervisor::customPresences()
{
    return m_mirror->getCustomPresences();
}
