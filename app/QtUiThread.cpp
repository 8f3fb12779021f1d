#include "app/QtUiThread.h"

#include "app/Application.h"
#include "app/DeviceBinder.h"

#include "app/core/HandoverCallPlacer.h"
#include "app/core/LyncLink.h"
#include "app/core/LyncSupervisor.h"
#include "app/core/PluginManager.h"
#include "app/core/QtCstaSessionThread.h"
#include "app/core/SessionMutex.h"
#include "platform/DynamicLibrary.h"
#include "platform/HeapTrim.h"
#include "platform/Launcher.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/CstaHandlerTable.h"
#include "protocol/connector/GetAgentStateResponse.h"
#include "protocol/connector/MakeCallResponse.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/GuiThread.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"
#include "ui/DialogContext.h"
#include "ui/QtAbout.h"
#include "ui/QtOptions.h"
#include "ui/QtPhones.h"
#include "ui/QtUserLogin.h"

#include <boost/bind/bind.hpp>

#include <QWidget>

#include <algorithm>
#include <chrono>

using namespace boost::placeholders;

namespace {

// The longest the GUI thread handles call events before it serves the user
// again: well under what a person notices in a menu that opens.
constexpr std::chrono::milliseconds CallEventSlice{10};

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

QtUiThread::QtUiThread(boost::function<void()> onLoggedIn, boost::function<void()> onLoggedOut, const Options& options,
                       boost::function<void(const QString&)> onLoginProgress)
    : m_sessionMutex(std::make_shared<SessionMutex>())
    , m_onLoggedIn(std::move(onLoggedIn))
    , m_onLoggedOut(std::move(onLoggedOut))
    , m_onLoginProgress(std::move(onLoginProgress))
    , m_options(options)
    , m_heapTrim(
          "the heap trim", options.heapTrim ? options.heapTrim : [] { platform::HeapTrim::release(); })
    , m_pendingCallEvents("call events", options.callEvents, [this] { m_heapTrim.request(); })
    , m_pendingErrorReports("error reports", options.errorReports, [this] { m_heapTrim.request(); })
    , m_pendingCallRequests("call requests", options.callRequests, [this] { m_heapTrim.request(); })
    , m_callEventQueue(std::make_unique<SlicedQueue>(CallEventSlice))
{
    const char* const where = "QtUiThread::QtUiThread";
    qRegisterMetaType<PhoneCollection>("PhoneCollection");
    qRegisterMetaType<CadVelkCollection>("CadVelkCollection");
    qRegisterMetaType<CallEventData>("CallEventData");
    qRegisterMetaType<CallLeg>("CallLeg");

    platform::Launcher* launcher = m_options.launcher;
    if (!launcher) {
        m_ownLauncher = std::make_unique<platform::Launcher>();
        launcher = m_ownLauncher.get();
    }
    m_popups = std::make_unique<PopupPresenter>();
    // A burst of call events builds one pop-up of each kind, after its last.
    m_popups->holdBuildsWhile([this] { return m_pendingCallEvents.pending() > 0; });
    // Accept on the call pop-up runs the start action with the pop-up's data.
    QTUTIL_CHECK(connect(m_popups.get(), &PopupPresenter::accepted, this, &QtUiThread::triggerActionSlot),
                 "QtUiThread::showAlert");
    m_callActions = new CallActions(launcher, CallActions::Clock(), this, m_options.callActionRate);
    QTUTIL_CHECK(connect(m_callActions, &CallActions::launchFailed, this,
                         [this](const QString& text) { m_popups->showErrorPopup(text); }),
                 where);

    CstaHandlerTable handlers;
    handlers.slot<EventSlot::Presence>() = boost::bind(&QtUiThread::statusMsgAsync, this, _1);
    handlers.slot<EventSlot::NetworkError>() = boost::bind(&QtUiThread::networkErrorAsync, this, _1);
    handlers.slot<EventSlot::CstaErrorCode>() = boost::bind(&QtUiThread::errorCodeAsync, this, _1);
    handlers.slot<EventSlot::ConnectionCleared>() = boost::bind(&QtUiThread::clearedAsync, this, _1);
    handlers.slot<EventSlot::Delivered>() = boost::bind(&QtUiThread::deliveredAsync, this, _1);
    handlers.slot<EventSlot::Established>() = boost::bind(&QtUiThread::establishedAsync, this, _1);
    handlers.slot<EventSlot::AgentLoginChange>() = [this](const AgentLoginChangeParams& event) {
        m_agentRoles.replace(event);
    };
    handlers.slot<EventSlot::AgentAdd>() = [this](const AgentRoleAddedParams& event) { m_agentRoles.add(event.role); };
    handlers.slot<EventSlot::AgentDelete>() = [this](const AgentRoleDeletedParams& event) {
        m_agentRoles.remove(event.roleId);
    };
    m_client = std::make_unique<CstaClient>(handlers, m_options.connector);
    m_agentState = std::make_unique<AgentStateQuery>(
        [client = m_client.get()] {
            GetAgentStateResponse answer;
            client->CstaGetAgentState(L"", L"", &answer);
            return answer.roles;
        },
        [this](std::vector<AgentRoleEntry> roles) { m_agentRoles.replace(std::move(roles)); });

    CstaStartup();

    LoginCoordinator::Options loginOptions;
    loginOptions.serverPort = m_options.serverPort;
    loginOptions.stepTimeout = m_options.connector.answerTimeout;
    loginOptions.reconnectIntervalMs = m_options.reconnectIntervalMs;
    m_login = std::make_unique<LoginCoordinator>(m_client.get(), m_sessionMutex, loginOptions);
    m_binder = std::make_unique<DeviceBinder>(
        [client = m_client.get()](const QString& type, const QString& device, QString* failure) {
            return LoginCoordinator::bindDevice(client, type, device, failure);
        });
    m_handoverCalls = std::make_unique<HandoverCallPlacer>(
        [this](const HandoverCallPlacer::Call& call, const std::function<bool()>& stopped) {
            // The device is bound again before every call; its outcome does not stop the call.
            LoginCoordinator::bindDevice(m_client.get(), call.bindType, call.bindValue, nullptr);
            if (stopped())
                return;
            MakeCallResponse answer;
            m_client->CstaMakeCall(nullptr, call.number.toStdWString().c_str(), nullptr, nullptr, nullptr, &answer);
            // A call dropped meanwhile ended with its connection, not by a refusal.
            if (answer.isError && !stopped())
                reportError(fromUtf8(answer.errorText));
        },
        m_options.handoverCalls);
    QTUTIL_CHECK(connect(m_binder.get(), &DeviceBinder::busyChanged, this,
                         [this](bool busy) {
                             if (m_optionsDialog)
                                 m_optionsDialog->setBindingInProgress(busy);
                         }),
                 "QtUiThread::QtUiThread");
    // Shown as a failed login is: the user must not believe the new device bound.
    QTUTIL_CHECK(connect(m_binder.get(), &DeviceBinder::failed, this,
                         [this](const QString&, const QString&, const QString& reason) {
                             if (m_loggedIn)
                                 m_popups->showErrorPopup(tr("Unable to bind the device: %1").arg(reason));
                         }),
                 where);
    QTUTIL_CHECK(connect(m_login.get(), &LoginCoordinator::loggedIn, this, &QtUiThread::loginSuccess), where);
    QTUTIL_CHECK(connect(m_login.get(), &LoginCoordinator::loginFailed, this, &QtUiThread::loginFail), where);
    QTUTIL_CHECK(connect(m_login.get(), &LoginCoordinator::progressEnded, this, &QtUiThread::endLoginProgress), where);
    if (m_onLoginProgress)
        QTUTIL_CHECK(connect(m_login.get(), &LoginCoordinator::progressStarted, this,
                             [this](const QString& text) { m_onLoginProgress(text); }),
                     where);

    if (m_options.plugins) {
        LyncSupervisor::Callbacks callbacks;
        callbacks.alert = [this](int severity, const QString& text, int ms) { notifyAlert(severity, text, ms); };
        callbacks.callRequested = [this](const PhoneCollection& phones) { makeCall(phones); };
        callbacks.setStatus = [this](const QString& status) { setPresence(status, false); };
        callbacks.queued = [this](LyncSupervisor::Step step) {
            if (step == LyncSupervisor::Step::Release)
                emit releaseLync();
            else if (step == LyncSupervisor::Step::Reload)
                emit reinitLync();
            else
                emit initLyncChecker();
        };
        LyncSupervisor::Options lyncOptions;
        lyncOptions.checkIntervalMs = m_options.lyncCheckIntervalMs;
        m_lync = std::make_unique<LyncSupervisor>(*m_options.plugins, callbacks, lyncOptions);
    }

    if (m_options.beginLogin)
        autoLogin();
    emit initPlugin();
    GuiThread::post(this, [this] { initPluginSlot(); });
}

QtUiThread::~QtUiThread()
{
    // No call event is handled from here on: the exit goes ahead of a burst.
    m_callEventQueue->stop();
    // No handed-over call begins from here on, whoever asks for one.
    m_handoverCalls->cancel();
    // Then the connection: no handler runs after this, and a binding or a
    // call that waits inside the library returns.
    m_client->CstaDisconnect();
    m_binder->stop();
    // Then the cycle and every attempt, joined: none may wake once the
    // facade is gone.
    m_login->stopCycle();
    m_login->joinAttempts([this] {
        if (m_loginDialog)
            m_loginDialog->endAttempts();
    });
    // No attempt is left to connect again: an agent-state request or a call
    // still asked (on a connection an attempt made meanwhile) ends with it.
    if (m_agentState->isBusy() || m_handoverCalls->isBusy())
        m_client->CstaDisconnect();
    m_agentState->stop();
    m_handoverCalls->stop();
    // Then the chat-client link, its listener, the plug-in's callbacks and
    // the process checker: each waits for the plug-in's calls that run, which
    // a plug-in may never end, so it comes after everything that can be
    // stopped in order. What the plug-in asks of the stopped connection
    // meanwhile is dropped.
    if (m_lync)
        m_lync->stop();
    // Then the windows, and last the facade.
    if (m_loginDialog)
        delete m_loginDialog.data();
    delete m_optionsDialog.data();
    delete m_aboutDialog.data();
    // Replaced windows whose deferred deletion never came.
    for (const QPointer<QWidget>& retired : m_retiredWindows)
        delete retired.data();
    m_popups.reset();
    m_client.reset();
    CstaCleanup();
}

void QtUiThread::makeCall(const PhoneCollection& phones)
{
    size_t bytes = sizeof(PhoneCollection);
    for (const PhoneNumberInfo& phone : phones)
        bytes += sizeof(PhoneNumberInfo) + sizeof(wchar_t) * phone.number.size();
    const QString first = phones.empty() ? QString() : QString::fromStdWString(phones.front().number);
    if (!m_pendingCallRequests.admit("call to", first, bytes))
        return;
    emit makeCallSignal(phones);
    GuiThread::run(this, [this, phones, bytes] {
        makeCallSlot(phones);
        m_pendingCallRequests.done(bytes);
    });
}

void QtUiThread::setPresence(const QString& status, bool automatic)
{
    m_client->CstaSetStatus(status.toStdWString().c_str(), automatic);
}

void QtUiThread::suspend()
{
    APP_LOG << "QtUiThread::suspend; system suspended";
}

void QtUiThread::resume()
{
    APP_LOG << "QtUiThread::resume; system resumed from sleep/hibernate";
}

void QtUiThread::withLync(void (LyncSupervisor::*step)())
{
    if (m_lync)
        (m_lync.get()->*step)();
}

QtUserLogin* QtUiThread::loginDialog() const
{
    return m_loginDialog.data();
}

LyncLink* QtUiThread::lyncLink() const
{
    return m_lync ? m_lync->link() : nullptr;
}

std::vector<PresenceInfo> QtUiThread::getCustomPresences()
{
    return m_lync ? m_lync->customPresences() : std::vector<PresenceInfo>();
}

// ---- handlers of the handler table (library threads) ----

void QtUiThread::deliveredAsync(const CallParams& event)
{
    CallEventData data;
    if (m_callLegs.delivered(event, loggedOnRoleExtensions(), &data))
        emitAndRunCallEvent("delivered event", data.leg, &QtUiThread::deliveredSignal, &QtUiThread::deliveredSlot,
                            data);
}

void QtUiThread::clearedAsync(const ClearedParams& event)
{
    CallLeg leg;
    if (m_callLegs.cleared(event, &leg))
        emitAndRunCallEvent("cleared event", leg, &QtUiThread::clearedSignal, &QtUiThread::clearedSlot, leg);
}

void QtUiThread::establishedAsync(const CallParams& event)
{
    CallEventData data;
    if (m_callLegs.established(event, loggedOnRoleExtensions(), &data))
        emitAndRunCallEvent("established event", data.leg, &QtUiThread::establishedSignal, &QtUiThread::establishedSlot,
                            data);
}

void QtUiThread::statusMsgAsync(const StatusMsgParams& event)
{
    if (event.from == "0" && m_lync)
        m_lync->presenceUpdate(event.status);
}

void QtUiThread::networkErrorAsync(const _NetworkErrParams& error)
{
    APP_LOG << "QtUiThread::networkErrorAsync"
            << "; "
            << "reason=" << error.reason;
    // The active legs are gone with the connection; their start times stay.
    m_callLegs.connectionLost();
    const QString reason = fromUtf8(error.reason);
    // A running attempt of ours ends at once instead of at its deadline.
    m_login->networkError(reason);
    emit networkErrorSignal(reason);
    const bool reconnect = QtUtil::ReadBoolSetting(QSettings::UserScope, SettingsKeys::AutoReconnect);
    if (reconnect)
        emit reconnectSignal();
    if (m_appWndConnected)
        GuiThread::run(this, [this, reason, reconnect] {
            networkErrorSlot(reason);
            if (reconnect)
                startCheckConnectionSlot();
        });
}

void QtUiThread::errorCodeAsync(const _ErrorParams& error)
{
    reportError(fromUtf8(error.operation));
}

void QtUiThread::reportError(const QString& text)
{
    emit errorCodeSignal(text);
    if (!m_appWndConnected)
        return;
    const size_t bytes = sizeof(QString) + sizeof(QChar) * static_cast<size_t>(text.size());
    if (m_pendingErrorReports.admit("error", text.left(200), bytes))
        GuiThread::run(this, [this, text, bytes] {
            errorCodeSlot(text);
            m_pendingErrorReports.done(bytes);
        });
}

// ---- GUI thread ----

void QtUiThread::autoLogin()
{
    if (!QtUtil::ReadBoolSetting(QSettings::UserScope, SettingsKeys::AutoLogin)) {
        loginSlot();
        return;
    }
    m_login->startLogin(LoginCoordinator::savedCredentials(), true);
}

void QtUiThread::showAppSlot()
{
    if (!m_optionsDialog)
        showOptionsSlot();
    m_optionsDialog->show();
    m_optionsDialog->raise();
    m_optionsDialog->activateWindow();
}

void QtUiThread::loginSlot()
{
    // An open, unfinished dialog stays as it is.
    if (m_loginDialog && !m_loginDialog->isFinished())
        return;
    stopTimerSlot();
    if (m_loginDialog) {
        // Its attempts end now, not whenever its deferred deletion comes.
        m_loginDialog->endAttempts();
        retire(m_loginDialog.data());
    }
    m_loginDialog = new QtUserLogin(nullptr, m_client.get(), m_sessionMutex, m_options.controlLocks);
    connectLoginSlots(m_loginDialog.data());
    m_loginDialog->show();
    m_loginDialog->activateWindow();
}

void QtUiThread::connectLoginSlots(QtUserLogin* source)
{
    const char* const where = "QtUiThread::connectLoginSlots";
    QTUTIL_CHECK(connect(source, &QtUserLogin::attemptCreated, m_login.get(), &LoginCoordinator::adoptAttempt,
                         Qt::DirectConnection),
                 where);
    QTUTIL_CHECK(connect(source, &QtUserLogin::loginSuccess, this, &QtUiThread::loginSuccess), where);
    QTUTIL_CHECK(connect(source, &QtUserLogin::loginFail, this, &QtUiThread::loginFail), where);
}

void QtUiThread::retire(QWidget* window)
{
    // It may be inside one of its own signals (a click that asked for its
    // successor): it goes quiet and hidden now, and is deleted by the event loop.
    disconnect(this, nullptr, window, nullptr);
    disconnect(window, nullptr, this, nullptr);
    window->hide();
    window->deleteLater();
    m_retiredWindows.erase(std::remove_if(m_retiredWindows.begin(), m_retiredWindows.end(),
                                          [](const QPointer<QWidget>& retired) { return retired.isNull(); }),
                           m_retiredWindows.end());
    m_retiredWindows.emplace_back(window);
}

void QtUiThread::endLoginProgress()
{
    if (m_loggedIn) {
        if (m_onLoggedIn)
            m_onLoggedIn();
    } else if (m_onLoggedOut) {
        m_onLoggedOut();
    }
}

void QtUiThread::logoutSlot()
{
    APP_LOG << "QtUiThread::logoutSlot";
    // The cycle ends first: its next attempt would log in again.
    stopTimerSlot();
    // The request's answer, or its end with the connection, changes nothing now.
    m_agentState->forget();
    // Waiting calls would each run against the closed connection; the one
    // being placed ends with it.
    if (const size_t dropped = m_handoverCalls->dropWaiting())
        APP_LOG_AT("QtUiThread::logoutSlot") << dropped << " handed-over calls dropped at logout";
    m_client->CstaLogout();
    m_client->CstaDisconnect();
    m_loggedIn = false;
    emit loginReset2Ui();
    if (m_onLoggedOut)
        m_onLoggedOut();
}

void QtUiThread::loginSuccess()
{
    // Every login ends the cycle: its next attempt would replace this
    // working connection with a second login.
    stopTimerSlot();
    initAppWnd();
    // Asked off this thread: the roles replace the list when the answer
    // comes (an empty list when none does), while the tray goes on.
    m_agentState->request();
    m_loggedIn = true;
    emit loginSet2Ui();
    if (m_onLoggedIn)
        m_onLoggedIn();
    const QString presence = QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::PresenceSetting);
    if (presence.isEmpty() || QtUtil::ReadBoolSetting(QSettings::UserScope, SettingsKeys::PresenceSetting))
        m_client->CstaSetStatus(L"NotAvaliable", true);
}

void QtUiThread::initAppWnd()
{
    // From the first login on, network errors, server errors and the
    // reconnection requests are reacted to.
    m_appWndConnected = true;
}

void QtUiThread::loginFail(const QString& reason)
{
    m_loggedIn = false;
    // An answer still awaited belongs to the session that ended.
    m_agentState->forget();
    m_agentRoles.clear();
    m_popups->showErrorPopup(reason);
    emit loginReset2Ui();
    if (m_onLoggedOut)
        m_onLoggedOut();
}

void QtUiThread::makeCallPhone(const QString& phone)
{
    // Both requests are asked off this thread, in the order the calls came:
    // a server slow to answer holds neither the tray nor the call events.
    const auto user = QSettings::UserScope;
    m_handoverCalls->request(
        {phone, QtUtil::ReadSetting(user, SettingsKeys::BindType), QtUtil::ReadSetting(user, SettingsKeys::BindValue)});
}

void QtUiThread::makeCallSlot(const PhoneCollection& phones)
{
    if (phones.empty())
        return;
    if (phones.size() == 1) {
        makeCallPhone(QString::fromStdWString(phones.front().number));
        return;
    }
    QTUTIL_CHECK(connect(m_popups->showPhones(phones), &QtPhones::phoneSelected, this, &QtUiThread::makeCallPhone),
                 "QtUiThread::makeCallSlot");
}

void QtUiThread::timeoutSlot()
{
    emit checkConnectionSignal();
    checkConnectionSlot();
}

QtAbout* QtUiThread::aboutDialog() const
{
    return m_aboutDialog.data();
}

QtOptions* QtUiThread::optionsDialog() const
{
    return m_optionsDialog.data();
}

bool QtUiThread::isBinding() const
{
    return m_binder->isBusy();
}

bool QtUiThread::isPushingPresence() const
{
    return m_lync && m_lync->isPushingPresence();
}

void QtUiThread::rebindSlot(const QString& type, const QString& device)
{
    m_binder->request(type, device);
}

DialogContext QtUiThread::optionsContext()
{
    DialogContext context;
    context.isAdmin = [] { return Application::isAdmin(); };
    const ConfigReader* reader = m_options.configReader;
    context.configReader = [reader] { return reader; };
    PluginManager* plugins = m_options.plugins;
    context.isLyncPluginLoaded = [plugins] { return plugins && plugins->isPluginLoaded(1); };
    context.customPresences = [this] { return getCustomPresences(); };
    context.notifyAlert = [this](int severity, const QString& text, int milliseconds) {
        notifyAlert(severity, text, milliseconds);
    };
    return context;
}

void QtUiThread::showOptionsSlot()
{
    // A new dialog each time: the one still open goes with its edits.
    if (m_optionsDialog)
        retire(m_optionsDialog.data());
    m_optionsDialog = new QtOptions(m_loggedIn, optionsContext(), nullptr);
    const char* const where = "QtUiThread::showOptionsSlot";
    QTUTIL_CHECK(connect(this, &QtUiThread::loginSet2Ui, m_optionsDialog, &QtOptions::loginSuccess), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::loginReset2Ui, m_optionsDialog, &QtOptions::loginFail), where);
    QTUTIL_CHECK(connect(m_optionsDialog, &QtOptions::doLogin, this, &QtUiThread::silentLoginSlot), where);
    QTUTIL_CHECK(connect(m_optionsDialog, &QtOptions::doLogout, this, &QtUiThread::logoutSlot), where);
    QTUTIL_CHECK(connect(m_optionsDialog, &QtOptions::rebind, this, &QtUiThread::rebindSlot), where);
    m_optionsDialog->setBindingInProgress(m_binder->isBusy());
    m_optionsDialog->show();
}

void QtUiThread::showAboutSlot()
{
    constexpr int lyncPluginId = 1;
    PluginManager* plugins = m_options.plugins;
    DialogContext context;
    context.isLyncPluginLoaded = [plugins] { return plugins && plugins->isPluginLoaded(lyncPluginId); };
    context.lyncPluginVersion = [plugins] {
        const platform::DynamicLibrary* module = plugins ? plugins->getPluginModule(lyncPluginId) : nullptr;
        if (!module)
            return QString();
        // Empty when the module carries no version of its own.
        std::wstring company;
        std::wstring productName;
        std::wstring productVersion;
        WinUtil::GetModuleProductInfo(TextConvert::fromUtf8(module->path()), company, productName, productVersion);
        return QString::fromStdWString(productVersion);
    };
    context.launcher = m_ownLauncher ? m_ownLauncher.get() : m_options.launcher;
    // The previous dialog goes, open or not.
    if (m_aboutDialog)
        retire(m_aboutDialog.data());
    m_aboutDialog = new QtAbout(context);
    m_aboutDialog->show();
}

void QtUiThread::clearedSlot(const CallLeg& leg)
{
    m_callActions->handleCallEnd(leg);
    m_popups->callCleared(leg);
}

void QtUiThread::handleCallEvent(const CallEventData& event, bool answered)
{
    CallActions::StartAction action;
    switch (m_callActions->handleCallEvent(event, answered, &action)) {
    case CallActions::StartDecision::Launch:
        m_callActions->triggerStartAction(action);
        break;
    case CallActions::StartDecision::Prompt:
        m_popups->showAlert(event.leg, action);
        break;
    case CallActions::StartDecision::Nothing:
        break;
    }
}

void QtUiThread::closeUiDialogsSlot()
{
    if (m_loginDialog && m_loginDialog->isVisible())
        m_loginDialog->close();
}
