#pragma once

#include "app/core/ActionRateBound.h"
#include "app/core/AgentRoleList.h"
#include "app/core/AgentStateQuery.h"
#include "app/core/CallActions.h"
#include "app/core/CallEventData.h"
#include "app/core/CallLeg.h"
#include "app/core/CallLegTracker.h"
#include "app/core/CoalescingWorker.h"
#include "app/core/LoginCoordinator.h"
#include "app/core/LyncSupervisor.h"
#include "app/core/PendingGuiEvents.h"
#include "app/core/PhoneCollection.h"
#include "app/core/PresenceInfo.h"
#include "app/core/SlicedQueue.h"
#include "app/PopupPresenter.h"
#include "protocol/connector/ConnectorOptions.h"
#include "protocol/events/EventParams.h"
#include "Shared/Util/GuiThread.h"
#include "ui/OrvaNotificationInfoBase.h"

#include <boost/function.hpp>

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ConfigReader;
class ControlLocks;
class DeviceBinder;
class CstaClient;
class HandoverCallPlacer;
class LyncLink;
class PluginManager;
class QtAbout;
class QtPhones;
class SessionMutex;
class QtCallNotificationWindow;
class QtUserLogin;
class QWidget;
class QtOptions;
struct DialogContext;

namespace platform {
class Launcher;
}

namespace Orva {
class OrvaNotificationWindow;
}

Q_DECLARE_METATYPE(CadVelkCollection)

// The application's controller. It owns the client facade and fills its
// handler table; the handlers run on the library's threads, never touch a
// widget, and have their work queued to the GUI thread. The login attempts,
// the chat-client link and the pop-ups are left to classes of their own.
struct QtUiThreadOptions
{
    // The connection's limits (tests shorten them).
    ConnectorOptions connector;
    // What starts the call actions; null: the real launcher.
    platform::Launcher* launcher = nullptr;
    // The server's port for login attempts (tests use the fake server's).
    QString serverPort = QStringLiteral("7778");
    // The period of the reconnection cycle.
    int reconnectIntervalMs = 20000;
    // The period of the chat-client process checker.
    int lyncCheckIntervalMs = 3000;
    // Whether the constructor begins the first login.
    bool beginLogin = true;
    // The plug-ins (not owned); null: no chat-client link.
    PluginManager* plugins = nullptr;
    // The configuration's locks of the dialogs' controls (not owned); null:
    // every control is enabled.
    const ControlLocks* controlLocks = nullptr;
    // The applied configuration file (not owned), for the options dialog's
    // locks and presence mapping; null: none was applied.
    const ConfigReader* configReader = nullptr;
    // What the library's threads may have waiting for the GUI thread (tests
    // shorten them): a GUI thread that stops for a while must not let a flood
    // grow its queue without end. Past a bound the new event is dropped,
    // logged once per flood.
    StoreLimits callEvents{10000, 64u << 20};
    StoreLimits errorReports{1000, 16u << 20};
    // Calls the chat client asks for (the hand-over listener's thread).
    StoreLimits callRequests{100, 1u << 20};
    // Handed-over calls waiting for the thread that places them.
    StoreLimits handoverCalls{100, 1u << 20};
    // How fast the call events start their actions by themselves.
    ActionRateBound::Options callActionRate;
    // Gives the heap back after a burst that waited for the GUI thread, on a
    // thread of its own; empty: platform::HeapTrim::release(). Tests observe it.
    std::function<void()> heapTrim;
};

class QtUiThread : public QObject
{
    Q_OBJECT

public:
    using Options = QtUiThreadOptions;

    // onLoginProgress starts the tray's progress animation with its text
    // when an attempt begins; onLoggedIn and onLoggedOut end it.
    QtUiThread(boost::function<void()> onLoggedIn, boost::function<void()> onLoggedOut,
               const Options& options = Options(),
               boost::function<void(const QString&)> onLoginProgress = boost::function<void(const QString&)>());
    ~QtUiThread() override;

    QtUiThread(const QtUiThread&) = delete;
    QtUiThread& operator=(const QtUiThread&) = delete;

    // Any thread: each emits its signal and has its slot run on the GUI thread.
    void showApp() { emitAndRun(&QtUiThread::showAppSignal, &QtUiThread::showAppSlot); }
    void showOptions() { emitAndRun(&QtUiThread::showOptionsSignal, &QtUiThread::showOptionsSlot); }
    void showAbout() { emitAndRun(&QtUiThread::showAboutSignal, &QtUiThread::showAboutSlot); }
    void login() { emitAndRun(&QtUiThread::loginSignal, &QtUiThread::loginSlot); }
    void logout() { emitAndRun(&QtUiThread::logoutSignal, &QtUiThread::logoutSlot); }
    void makeCall(const PhoneCollection& phones);
    void notifyAlert(int severity, const QString& text, int milliseconds)
    {
        emitAndRun(&QtUiThread::notifyAlertSignal, &QtUiThread::notifyAlertNonModal, severity, text, milliseconds);
    }

    // Sends the user's presence to the server; no answer is awaited.
    void setPresence(const QString& status, bool automatic);
    void suspend();
    void resume();

    CstaClient* client() const { return m_client.get(); }
    bool isLoggedIn() const { return m_loggedIn; }
    // Whether the agent state asked after the login is still awaited.
    bool isAskingAgentState() const { return m_agentState->isBusy(); }
    std::vector<AgentRoleEntry> agentRoles() const { return m_agentRoles.all(); }
    // The extensions of the roles the user is logged on to.
    std::vector<std::string> loggedOnRoleExtensions() const { return m_agentRoles.loggedOnExtensions(); }
    // The error or alert pop-up on screen, if any (GUI thread).
    Orva::OrvaNotificationWindow* alertWindow() const { return m_popups->alertWindow(); }
    QtUserLogin* loginDialog() const;
    bool isReconnecting() const { return m_login->isReconnecting(); }
    // The call pop-up on screen, if any (GUI thread).
    QtCallNotificationWindow* callWindow() const { return m_popups->callWindow(); }
    const CallLegTracker& callLegs() const { return m_callLegs; }
    const PendingGuiEvents& pendingCallEvents() const { return m_pendingCallEvents; }
    const PendingGuiEvents& pendingErrorReports() const { return m_pendingErrorReports; }
    const PendingGuiEvents& pendingCallRequests() const { return m_pendingCallRequests; }
    // The chat-client link, null without the plug-in manager.
    LyncLink* lyncLink() const;
    QtPhones* phonesDialog() const { return m_popups->phonesDialog(); }
    // The last About dialog shown, if any (GUI thread).
    QtAbout* aboutDialog() const;
    // The options dialog last built, if any (GUI thread).
    QtOptions* optionsDialog() const;
    // Whether a device binding asked for by the options dialog still runs.
    bool isBinding() const;
    // Whether a presence push to the chat client is pending or running.
    bool isPushingPresence() const;
    // Custom presences of the chat client, for the options dialog.
    std::vector<PresenceInfo> getCustomPresences();

signals:
    void initPlugin();
    void showAppSignal();
    void loginSignal();
    void loginSet2Ui();
    void loginReset2Ui();
    void logoutSignal();
    void makeCallSignal(const PhoneCollection& phones);
    void checkConnectionSignal();
    void closeUiDialogsSignal();
    void showOptionsSignal();
    void showAboutSignal();
    // Each carries its own leg's snapshot, so call waiting keeps legs apart.
    void clearedSignal(const CallLeg& leg);
    void deliveredSignal(const CallEventData& event);
    void establishedSignal(const CallEventData& event);
    void networkErrorSignal(const QString& reason);
    void errorCodeSignal(const QString& text);
    void reconnectSignal();
    void notifyAlertSignal(int severity, const QString& text, int milliseconds);
    void releaseLync();
    void initLyncChecker();
    void reinitLync();

public slots:
    void startCheckConnectionSlot() { m_login->startCycle(); }
    void reinitLyncSlot() { withLync(&LyncSupervisor::reload); }
    void initLyncCheckerSlot() { withLync(&LyncSupervisor::startChecker); }
    void initPluginSlot() { withLync(&LyncSupervisor::initPlugin); }
    void showAppSlot();
    void silentLoginSlot(const QString& login, const QString& password, const QString& url, bool adAuth)
    {
        m_login->startLogin({login, password, url, adAuth}, false);
    }
    void loginSlot();
    void logoutSlot();
    void loginSuccess();
    void loginFail(const QString& reason);
    void makeCallPhone(const QString& phone);
    void makeCallSlot(const PhoneCollection& phones);
    void networkErrorSlot(const QString& reason) { loginFail(reason); }
    void errorCodeSlot(const QString& text) { m_popups->showErrorPopup(text); }
    void timeoutSlot();
    void stopTimerSlot() { m_login->stopCycle(); }
    void checkConnectionSlot() { m_login->reconnectNow(); }
    void showOptionsSlot();
    void showAboutSlot();
    void clearedSlot(const CallLeg& leg);
    void deliveredSlot(const CallEventData& event) { handleCallEvent(event, false); }
    void establishedSlot(const CallEventData& event) { handleCallEvent(event, true); }
    void triggerActionSlot(const QString& globalCallId, const QString& callerNumber, const QString& callerName,
                           const QString& calledNumber, int appIndex, const QString& appPath, const QString& cmdLine,
                           const CadVelkCollection& cad)
    {
        m_callActions->triggerAction(globalCallId, callerNumber, callerName, calledNumber, appIndex, appPath, cmdLine,
                                     cad);
    }
    void triggerEndActionSlot(const QString& callerId, int callDuration, int appIndex, const QString& appPath,
                              const QString& cmdLine)
    {
        m_callActions->triggerEndAction(callerId, callDuration, appIndex, appPath, cmdLine);
    }
    // Binds the agent's device in the background; a refusal shows the error pop-up.
    void rebindSlot(const QString& type, const QString& device);
    void closeUiDialogsSlot();
    void notifyAlertNonModal(int severity, const QString& text, int milliseconds)
    {
        m_popups->notifyAlertNonModal(severity, text, milliseconds);
    }
    void releaseLyncInst() { withLync(&LyncSupervisor::release); }
    void lyncProcessChecker() { withLync(&LyncSupervisor::checkProcess); }

private:
    // The handler table's callbacks: library threads.
    void deliveredAsync(const CallParams& event);
    void clearedAsync(const ClearedParams& event);
    void establishedAsync(const CallParams& event);
    void statusMsgAsync(const StatusMsgParams& event);
    void networkErrorAsync(const _NetworkErrParams& error);
    void errorCodeAsync(const _ErrorParams& error);

    // Emits signal with values, and runs slot with them on the GUI thread
    // (at once when already there).
    template <typename... Args, typename... Values>
    void emitAndRun(void (QtUiThread::*signal)(Args...), void (QtUiThread::*slot)(Args...), const Values&... values)
    {
        emit(this->*signal)(values...);
        GuiThread::run(this, [this, slot, values...] { (this->*slot)(values...); });
    }
    // The same for a call event about leg, counted against the bound of the
    // GUI thread's queue: dropped, signal and all, past it.
    template <typename Arg, typename Value>
    void emitAndRunCallEvent(const char* event, const CallLeg& leg, void (QtUiThread::*signal)(Arg),
                             void (QtUiThread::*slot)(Arg), const Value& value)
    {
        const size_t bytes = value.footprint();
        if (!m_pendingCallEvents.admit(event, QStringLiteral("callId=") + leg.callId, bytes)) {
            return;
        }
        emit(this->*signal)(value);
        // Counted out after its handler: the heap is given back after the
        // burst's last event, not before it.
        m_callEventQueue->push([this, slot, value, bytes] {
            (this->*slot)(value);
            m_pendingCallEvents.done(bytes);
        });
    }
    // Runs a step of the chat-client link, when there is one.
    void withLync(void (LyncSupervisor::*step)());
    // errorCodeSignal; the pop-up only once a login made the program react to errors.
    void reportError(const QString& text);
    void autoLogin();
    void connectLoginSlots(QtUserLogin* source);
    // Hides a replaced dialog, cuts its connections and deletes it later.
    void retire(QWidget* window);
    void initAppWnd();
    // Ends the tray's animation in the look of the current state.
    void endLoginProgress();
    void handleCallEvent(const CallEventData& event, bool answered);
    // What the options dialog asks of the program.
    DialogContext optionsContext();

    std::shared_ptr<SessionMutex> m_sessionMutex;
    std::unique_ptr<CstaClient> m_client;
    bool m_loggedIn = false;
    boost::function<void()> m_onLoggedIn;
    boost::function<void()> m_onLoggedOut;
    boost::function<void(const QString&)> m_onLoginProgress;
    Options m_options;

    std::unique_ptr<LoginCoordinator> m_login;
    QPointer<QtUserLogin> m_loginDialog;
    QPointer<QtOptions> m_optionsDialog;
    std::unique_ptr<DeviceBinder> m_binder;
    // The handed-over calls, placed off this thread.
    std::unique_ptr<HandoverCallPlacer> m_handoverCalls;
    // The agent's roles asked after each login.
    std::unique_ptr<AgentStateQuery> m_agentState;
    // Set on the GUI thread at the first login, read by the library's threads.
    std::atomic<bool> m_appWndConnected{false};

    // Call tracking on the dispatch thread, call actions on the GUI thread.
    CallLegTracker m_callLegs;
    // Before the queues that ask it: a drained queue's heap is given back
    // off the GUI thread.
    CoalescingWorker m_heapTrim;
    PendingGuiEvents m_pendingCallEvents;
    PendingGuiEvents m_pendingErrorReports;
    PendingGuiEvents m_pendingCallRequests;
    // The call events, handled in slices between the user's input.
    std::unique_ptr<SlicedQueue> m_callEventQueue;
    std::unique_ptr<platform::Launcher> m_ownLauncher;
    CallActions* m_callActions = nullptr;
    std::unique_ptr<PopupPresenter> m_popups;
    // Null without the plug-ins.
    std::unique_ptr<LyncSupervisor> m_lync;
    // Replaced, never reused: each About shows the versions of its moment.
    QPointer<QtAbout> m_aboutDialog;
    // Replaced dialogs waiting for their deferred deletion.
    std::vector<QPointer<QWidget>> m_retiredWindows;

    AgentRoleList m_agentRoles;
};
