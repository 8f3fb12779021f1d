#include "app/QtUiThread.h"

#include "app/Application.h"
#include "app/core/LyncLink.h"
#include "ui/OrvaNotificationWindow.h"
#include "app/core/PluginManager.h"
#include "app/core/PresenceMirror.h"
#include "ui/QtCallNotification.h"
#include "app/core/QtCstaSessionThread.h"
#include "app/core/SessionMutex.h"
#include "platform/Launcher.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/CstaHandlerTable.h"
#include "protocol/connector/GetAgentStateResponse.h"
#include "protocol/connector/MakeCallResponse.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/TextConvert.h"
#include "ui/QtPhones.h"
#include "ui/QtUserLogin.h"

#include <boost/bind/bind.hpp>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

using namespace boost::placeholders;

namespace {

constexpr int ErrorPopupMs = 5000;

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
{
    const char* const where = "QtUiThread::QtUiThread";
    QTUTIL_CHECK(connect(this, &QtUiThread::loginSignal, this, &QtUiThread::loginSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::logoutSignal, this, &QtUiThread::logoutSlot), where);
    qRegisterMetaType<PhoneCollection>("PhoneCollection");
    qRegisterMetaType<CadVelkCollection>("CadVelkCollection");
    qRegisterMetaType<CallEventData>("CallEventData");
    qRegisterMetaType<CallLeg>("CallLeg");
    QTUTIL_CHECK(connect(this, &QtUiThread::makeCallSignal, this, &QtUiThread::makeCallSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::showAppSignal, this, &QtUiThread::showAppSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::showOptionsSignal, this, &QtUiThread::showOptionsSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::showAboutSignal, this, &QtUiThread::showAboutSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::checkConnectionSignal, this, &QtUiThread::checkConnectionSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::closeUiDialogsSignal, this, &QtUiThread::closeUiDialogsSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::clearedSignal, this, &QtUiThread::clearedSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::deliveredSignal, this, &QtUiThread::deliveredSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::establishedSignal, this, &QtUiThread::establishedSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::notifyAlertSignal, this, &QtUiThread::notifyAlertNonModal), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::reinitLync, this, &QtUiThread::reinitLyncSlot, Qt::QueuedConnection),
                 where);
    QTUTIL_CHECK(connect(this, &QtUiThread::initPlugin, this, &QtUiThread::initPluginSlot, Qt::QueuedConnection),
                 where);
    QTUTIL_CHECK(
        connect(this, &QtUiThread::initLyncChecker, this, &QtUiThread::initLyncCheckerSlot, Qt::QueuedConnection),
        where);
    QTUTIL_CHECK(connect(this, &QtUiThread::releaseLync, this, &QtUiThread::releaseLyncInst, Qt::QueuedConnection),
                 where);

    platform::Launcher* launcher = m_options.launcher;
    if (!launcher) {
        m_ownLauncher = std::make_unique<platform::Launcher>();
        launcher = m_ownLauncher.get();
    }
    m_callActions = new CallActions(launcher, CallActions::Clock(), this);
    QTUTIL_CHECK(connect(m_callActions, &CallActions::launchFailed, this,
                         [this](const QString& text) { showErrorPopup(text, ErrorPopupMs); }),
                 where);

    CstaHandlerTable handlers;
    handlers.slot<17>() = boost::bind(&QtUiThread::statusMsgAsync, this, _1);
    handlers.slot<24>() = boost::bind(&QtUiThread::networkErrorAsync, this, _1);
    handlers.slot<27>() = boost::bind(&QtUiThread::errorCodeAsync, this, _1);
    handlers.slot<1>() = boost::bind(&QtUiThread::clearedAsync, this, _1);
    handlers.slot<0>() = boost::bind(&QtUiThread::deliveredAsync, this, _1);
    handlers.slot<2>() = boost::bind(&QtUiThread::establishedAsync, this, _1);
    handlers.slot<51>() = boost::bind(&QtUiThread::agentLoginChangeAsync, this, _1);
    handlers.slot<53>() = boost::bind(&QtUiThread::agentRoleAddedAsync, this, _1);
    handlers.slot<55>() = boost::bind(&QtUiThread::agentRoleDeletedAsync, this, _1);
    m_client = std::make_unique<CstaClient>(handlers, m_options.connector);

    CstaStartup();

    if (PluginManager* plugins = Application::pluginManager()) {
        LyncLink::Callbacks callbacks;
        callbacks.presenceChanged = [this](const PresenceInfo& presence) {
            if (m_presenceMirror)
                m_presenceMirror->lyncPresenceChanged(presence);
        };
        callbacks.stateChanged = [this](int state) { lyncStateChanged(state); };
        callbacks.callRequested = [this](const PhoneCollection& phones) { makeCall(phones); };
        callbacks.callFailed = [this](const QString&) { notifyAlert(2, tr("Lync unable to start call."), -1); };
        m_lyncLink = std::make_unique<LyncLink>(*plugins, callbacks);
        PresenceMirror::Callbacks mirrorCallbacks;
        mirrorCallbacks.setStatus = [this](const QString& status) { setPresence(status, false); };
        mirrorCallbacks.alert = [this](int severity, const QString& text, int ms) { notifyAlert(severity, text, ms); };
        m_presenceMirror = std::make_unique<PresenceMirror>(*m_lyncLink, mirrorCallbacks);
    }

    if (m_options.beginLogin)
        autoLogin();
    emit initPlugin();
}

QtUiThread::~QtUiThread()
{
    // Producers first: the chat-client link, its listener and the plug-in's
    // callbacks.
    stopLyncListener();
    // Then the connection: no handler runs after this, and a binding that
    // waits inside the library returns.
    m_client->CstaDisconnect();
    // Then the timers and every attempt, joined: none may wake once the
    // facade is gone.
    delete m_lyncCheckerTimer;
    m_lyncCheckerTimer = nullptr;
    delete m_reconnectTimer;
    m_reconnectTimer = nullptr;
    joinAttempts();
    // Then the windows, and last the facade.
    if (m_phonesDialog)
        delete m_phonesDialog.data();
    if (m_loginDialog)
        delete m_loginDialog.data();
    if (m_callWindow)
        delete m_callWindow.data();
    m_callInfo.reset();
    if (m_alertWindow)
        delete m_alertWindow.data();
    m_alertInfo.reset();
    m_client.reset();
    CstaCleanup();
}

void QtUiThread::showApp()
{
    emit showAppSignal();
}

void QtUiThread::showOptions()
{
    emit showOptionsSignal();
}

void QtUiThread::showAbout()
{
    emit showAboutSignal();
}

void QtUiThread::login()
{
    emit loginSignal();
}

void QtUiThread::logout()
{
    emit logoutSignal();
}

void QtUiThread::makeCall(const PhoneCollection& phones)
{
    emit makeCallSignal(phones);
}

void QtUiThread::notifyAlert(int severity, const QString& text, int milliseconds)
{
    emit notifyAlertSignal(severity, text, milliseconds);
}

void QtUiThread::setPresence(const QString& status, bool automatic)
{
    m_client->CstaSetStatus(status.toStdWString().c_str(), automatic);
}

void QtUiThread::suspend()
{
    APP_LOG << "QtUiThread::suspend"
            << "; "
            << "system suspended";
}

void QtUiThread::resume()
{
    APP_LOG << "QtUiThread::resume"
            << "; "
            << "system resumed from sleep/hibernate";
}

std::vector<AgentRoleEntry> QtUiThread::agentRoles() const
{
    std::lock_guard<std::mutex> lock(m_agentRoleLock);
    return m_agentRoles;
}

std::vector<std::string> QtUiThread::loggedOnRoleExtensions() const
{
    std::vector<std::string> extensions;
    std::lock_guard<std::mutex> lock(m_agentRoleLock);
    for (const AgentRoleEntry& role : m_agentRoles)
        if (role.loggedOnState)
            extensions.push_back(role.roleExt);
    return extensions;
}

Orva::OrvaNotificationWindow* QtUiThread::alertWindow() const
{
    return m_alertWindow.data();
}

QtCallNotificationWindow* QtUiThread::callWindow() const
{
    return m_callWindow.data();
}

// ---- handlers of the handler table (library threads) ----

void QtUiThread::deliveredAsync(const CallParams& event)
{
    CallEventData data;
    if (m_callLegs.delivered(event, loggedOnRoleExtensions(), &data))
        emit deliveredSignal(data);
}

void QtUiThread::clearedAsync(const ClearedParams& event)
{
    CallLeg leg;
    if (m_callLegs.cleared(event, &leg))
        emit clearedSignal(leg);
}

void QtUiThread::establishedAsync(const CallParams& event)
{
    CallEventData data;
    if (m_callLegs.established(event, loggedOnRoleExtensions(), &data))
        emit establishedSignal(data);
}

void QtUiThread::statusMsgAsync(const StatusMsgParams& event)
{
    if (event.from == "0")
        presenceUpdate(event.status);
}

void QtUiThread::networkErrorAsync(const _NetworkErrParams& error)
{
    APP_LOG << "QtUiThread::networkErrorAsync"
            << "; "
            << "reason=" << error.reason;
    // The active legs are gone with the connection; their start times stay.
    m_callLegs.connectionLost();
    const QString reason = fromUtf8(error.reason);
    {
        // A running attempt of ours ends at once instead of at its deadline.
        std::lock_guard<std::mutex> lock(m_attemptLock);
        for (QtCstaSessionThread* attempt : {m_loginThread.get(), m_reconnectThread.get()})
            if (attempt)
                attempt->networkError(reason);
    }
    emit networkErrorSignal(reason);
    if (QtUtil::ReadBoolSetting(QSettings::UserScope, SettingsKeys::AutoReconnect))
        emit reconnectSignal();
}

void QtUiThread::errorCodeAsync(const _ErrorParams& error)
{
    emit errorCodeSignal(fromUtf8(error.operation));
}

void QtUiThread::agentLoginChangeAsync(const AgentLoginChangeParams& event)
{
    std::lock_guard<std::mutex> lock(m_agentRoleLock);
    m_agentRoles = event;
}

void QtUiThread::agentRoleAddedAsync(const AgentRoleAddedParams& event)
{
    std::lock_guard<std::mutex> lock(m_agentRoleLock);
    m_agentRoles.push_back(event.role);
}

void QtUiThread::agentRoleDeletedAsync(const AgentRoleDeletedParams& event)
{
    std::lock_guard<std::mutex> lock(m_agentRoleLock);
    const auto found = std::find_if(m_agentRoles.begin(), m_agentRoles.end(),
                                    [&](const AgentRoleEntry& role) { return role.roleId == event.roleId; });
    if (found == m_agentRoles.end()) {
        APP_LOG << "QtUiThread::agentRoleDeletedAsync"
                << "; "
                << "unable to find role for id=" << event.roleId;
        return;
    }
    m_agentRoles.erase(found);
}

void QtUiThread::presenceUpdate(const std::string& status)
{
    if (!m_presenceMirror)
        return;
    std::lock_guard<std::mutex> lock(m_lyncLock);
    m_presenceMirror->presenceUpdate(status);
}

// ---- GUI thread ----

void QtUiThread::autoLogin()
{
    const auto user = QSettings::UserScope;
    if (!QtUtil::ReadBoolSetting(user, SettingsKeys::AutoLogin)) {
        loginSlot();
        return;
    }
    startSilentLogin(QtUtil::ReadSetting(user, SettingsKeys::VelkLogin),
                     QtUtil::ReadEncryptedSetting(user, SettingsKeys::VelkPassword, SettingsKeys::PasswordCipherKey),
                     QtUtil::ReadSetting(user, SettingsKeys::VelkUrl),
                     QtUtil::ReadBoolSetting(user, SettingsKeys::AdAuth), true);
}

void QtUiThread::startCheckConnectionSlot()
{
    delete m_reconnectTimer;
    m_reconnectTimer = new QTimer(this);
    QTUTIL_CHECK(connect(m_reconnectTimer, &QTimer::timeout, this, &QtUiThread::timeoutSlot),
                 "QtUiThread::startCheckConnectionSlot");
    // The first attempt comes one period after the loss, not at once.
    m_reconnectTimer->start(m_options.reconnectIntervalMs);
}

void QtUiThread::reinitLyncSlot()
{
    if (!m_lyncLink)
        return;
    std::lock_guard<std::mutex> lock(m_lyncLock);
    // The link is built again as at start, notice and checker included.
    const LyncLink::ReloadResult result = m_lyncLink->reload([this] { initPluginSlot(); });
    // A plug-in that did not load at all is loaded by the checker once it can be.
    if (result == LyncLink::ReloadResult::NotLoaded)
        emit initLyncChecker();
}

void QtUiThread::initLyncCheckerSlot()
{
    if (m_lyncCheckerTimer) {
        APP_LOG << "QtUiThread::initLyncCheckerSlot"
                << "; "
                << "lync checker already started";
        return;
    }
    APP_LOG << "QtUiThread::initLyncCheckerSlot"
            << "; "
            << "start lync checker";
    m_lyncCheckerTimer = new QTimer(this);
    QTUTIL_CHECK(connect(m_lyncCheckerTimer, &QTimer::timeout, this, &QtUiThread::lyncProcessChecker),
                 "QtUiThread::initLyncCheckerSlot");
    m_lyncCheckerTimer->start(m_options.lyncCheckIntervalMs);
}

void QtUiThread::lyncProcessChecker()
{
    if (!m_lyncLink)
        return;
    const int pid = LyncLink::findLyncProcess();
    APP_LOG << "QtUiThread::lyncProcessChecker"
            << "; "
            << "lync processchecker active";
    // After a failed reload the plug-in is loaded again once the chat client is back.
    if (pid != -1 && pid != m_lyncLink->lyncProcessId() && m_lyncLink->loadSavedPlugin() && initLyncConnector()) {
        m_lyncLink->setLyncProcessId(pid);
        if (m_presenceMirror) {
            std::lock_guard<std::mutex> lock(m_lyncLock);
            m_presenceMirror->pushLastPresence();
        }
        APP_LOG << "QtUiThread::lyncProcessChecker"
                << "; "
                << "Lync process found, stop processing";
    }
    if (m_lyncLink->lyncProcessId() != -1 && m_lyncLink->lyncProcessId() == pid) {
        APP_LOG << "QtUiThread::lyncProcessChecker"
                << "; "
                << "Lync ready, stop process checking";
        m_lyncCheckerTimer->deleteLater();
        m_lyncCheckerTimer = nullptr;
    }
}

void QtUiThread::initPluginSlot()
{
    PluginManager* plugins = Application::pluginManager();
    if (!m_lyncLink || !plugins || !plugins->isPluginLoaded(1))
        return;
    if (initLyncConnector())
        return;
    APP_LOG << "QtUiThread::initPluginSlot"
            << "; "
            << "unable to init lync, start lync checker";
    emit initLyncChecker();
}

bool QtUiThread::initLyncConnector()
{
    // The link writes the set-up's first lines itself.
    if (!m_lyncLink->setUp())
        return false;
    notifyAlert(0, tr("Lync has been initialized and ready for work."), 5000);
    APP_LOG << "QtUiThread::initLyncConnector"
            << "; "
            << "Lync init finished";
    return true;
}

void QtUiThread::stopLyncListener()
{
    if (m_lyncLink)
        m_lyncLink->stop();
}

void QtUiThread::lyncStateChanged(int state)
{
    APP_LOG << "State changed to=" << state;
    const bool hasInstance = m_lyncLink && m_lyncLink->instance() != 0;
    if (state == -1 || state == 4 || (state == 1 && hasInstance)) {
        emit releaseLync();
    } else if (state == 3 && hasInstance) {
        APP_LOG << "QtUiThread::lyncStateChanged"
                << "; "
                << "we are ready to reinit Lync";
        emit reinitLync();
    }
}

std::vector<PresenceInfo> QtUiThread::getCustomPresences()
{
    return m_presenceMirror ? m_presenceMirror->getCustomPresences() : std::vector<PresenceInfo>();
}

QtPhones* QtUiThread::phonesDialog() const
{
    return m_phonesDialog.data();
}

void QtUiThread::showAppSlot()
{
    APP_LOG << "QtUiThread::showAppSlot"
            << "; "
            << "the options dialog is not built yet";
}

void QtUiThread::silentLoginSlot(const QString& login, const QString& password, const QString& url, bool adAuth)
{
    startSilentLogin(login, password, url, adAuth, false);
}

void QtUiThread::startSilentLogin(const QString& login, const QString& password, const QString& url, bool adAuth,
                                  bool restartOnConnectionFail)
{
    auto attempt = newAttempt(login, password, url, adAuth);
    const char* const where = "QtUiThread::silentLoginSlot";
    QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::sessionSuccess, this, &QtUiThread::loginSuccess), where);
    if (restartOnConnectionFail) {
        // The program usually starts with the desktop session, often before
        // the network is up: a server not reached yet is tried again as after
        // a lost connection. Refused credentials are not.
        QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::connectionFail, this,
                             [this](const QString& text) {
                                 loginFail(text);
                                 if (QtUtil::ReadBoolSetting(QSettings::UserScope, SettingsKeys::AutoReconnect))
                                     startCheckConnectionSlot();
                             }),
                     where);
    } else {
        QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::connectionFail, this, &QtUiThread::loginFail), where);
    }
    QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::loginFail, this, &QtUiThread::loginFail), where);
    QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::monitorStartFail, this, &QtUiThread::loginFail), where);
    QtCstaSessionThread* started = attempt.get();
    replaceAttempt(m_loginThread, std::move(attempt));
    started->start(QThread::InheritPriority);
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
        m_loginDialog->deleteLater();
    }
    m_loginDialog = new QtUserLogin(nullptr, m_client.get(), m_sessionMutex);
    QTUTIL_CHECK(connect(
                     m_loginDialog.data(), &QtUserLogin::attemptCreated, this,
                     [this](QtCstaSessionThread* attempt) {
                         prepareAttempt(attempt);
                         // A login by hand supersedes the cycle, whose next
                         // attempt would replace the connection the user makes.
                         stopTimerSlot();
                     },
                     Qt::DirectConnection),
                 "QtUiThread::connectLoginSlots");
    connectLoginSlots(m_loginDialog.data());
    m_loginDialog->show();
    m_loginDialog->activateWindow();
}

void QtUiThread::connectLoginSlots(QObject* source)
{
    auto* dialog = qobject_cast<QtUserLogin*>(source);
    if (!dialog)
        return;
    const char* const where = "QtUiThread::connectLoginSlots";
    QTUTIL_CHECK(connect(dialog, &QtUserLogin::loginSuccess, this, &QtUiThread::loginSuccess), where);
    QTUTIL_CHECK(connect(dialog, &QtUserLogin::loginFail, this, &QtUiThread::loginFail), where);
}

QtUserLogin* QtUiThread::loginDialog() const
{
    return m_loginDialog.data();
}

std::unique_ptr<QtCstaSessionThread> QtUiThread::newAttempt(const QString& login, const QString& password,
                                                            const QString& url, bool adAuth)
{
    auto attempt = std::make_unique<QtCstaSessionThread>(login, password, url, adAuth, m_client.get(), m_sessionMutex);
    prepareAttempt(attempt.get());
    return attempt;
}

void QtUiThread::prepareAttempt(QtCstaSessionThread* attempt)
{
    attempt->setPort(m_options.serverPort);
    attempt->setStepTimeout(m_options.connector.answerTimeout);
    const char* const where = "QtUiThread::prepareAttempt";
    if (m_onLoginProgress)
        QTUTIL_CHECK(connect(attempt, &QtCstaSessionThread::progressStarted, this,
                             [this](const QString& text) { m_onLoginProgress(text); }),
                     where);
    // An attempt ended without an outcome still ends the animation it started.
    QTUTIL_CHECK(connect(attempt, &QtCstaSessionThread::progressCancelled, this, &QtUiThread::endLoginProgress), where);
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

void QtUiThread::replaceAttempt(std::unique_ptr<QtCstaSessionThread>& slot,
                                std::unique_ptr<QtCstaSessionThread> attempt)
{
    std::unique_ptr<QtCstaSessionThread> old;
    {
        std::lock_guard<std::mutex> lock(m_attemptLock);
        old.swap(slot);
        slot = std::move(attempt);
    }
    if (!old)
        return;
    // Ending an attempt waits for its thread: never inside one of its own
    // queued signals, and never under the lock the connector thread takes.
    old->cancel();
    if (QCoreApplication::closingDown() || !QAbstractEventDispatcher::instance()) {
        old.reset();
        return;
    }
    m_retiredAttempts.erase(std::remove_if(m_retiredAttempts.begin(), m_retiredAttempts.end(),
                                           [](const QPointer<QtCstaSessionThread>& gone) { return gone.isNull(); }),
                            m_retiredAttempts.end());
    m_retiredAttempts.push_back(old.get());
    old.release()->deleteLater();
}

void QtUiThread::joinAttempts()
{
    std::unique_ptr<QtCstaSessionThread> login;
    std::unique_ptr<QtCstaSessionThread> reconnect;
    {
        std::lock_guard<std::mutex> lock(m_attemptLock);
        login.swap(m_loginThread);
        reconnect.swap(m_reconnectThread);
    }
    // All are told first, so they end side by side.
    for (QtCstaSessionThread* attempt : {login.get(), reconnect.get()})
        if (attempt)
            attempt->cancel();
    for (const QPointer<QtCstaSessionThread>& retired : m_retiredAttempts)
        if (retired)
            retired->cancel();
    if (m_loginDialog)
        m_loginDialog->endAttempts();
    // Deleting an attempt waits for its thread.
    login.reset();
    reconnect.reset();
    for (const QPointer<QtCstaSessionThread>& retired : m_retiredAttempts)
        delete retired.data();
    m_retiredAttempts.clear();
}

void QtUiThread::logoutSlot()
{
    APP_LOG << "QtUiThread::logoutSlot";
    // The cycle ends first: its next attempt would log in again.
    stopTimerSlot();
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
    GetAgentStateResponse agentState;
    m_client->CstaGetAgentState(L"", L"", &agentState);
    {
        std::lock_guard<std::mutex> lock(m_agentRoleLock);
        m_agentRoles = agentState.roles;
    }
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
    // Made once: repeated logins would only repeat the same reactions.
    if (m_appWndConnected)
        return;
    m_appWndConnected = true;
    const char* const where = "QtUiThread::initAppWnd";
    QTUTIL_CHECK(connect(this, &QtUiThread::networkErrorSignal, this, &QtUiThread::networkErrorSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::errorCodeSignal, this, &QtUiThread::errorCodeSlot), where);
    QTUTIL_CHECK(connect(this, &QtUiThread::reconnectSignal, this, &QtUiThread::startCheckConnectionSlot), where);
}

void QtUiThread::loginFail(const QString& reason)
{
    m_loggedIn = false;
    {
        std::lock_guard<std::mutex> lock(m_agentRoleLock);
        m_agentRoles.clear();
    }
    showErrorPopup(reason, ErrorPopupMs);
    emit loginReset2Ui();
    if (m_onLoggedOut)
        m_onLoggedOut();
}

void QtUiThread::makeCallPhone(const QString& phone)
{
    // The device is bound again before every call; its outcome does not stop the call.
    rebindSlot(QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::BindType),
               QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::BindValue));
    MakeCallResponse answer;
    m_client->CstaMakeCall(nullptr, phone.toStdWString().c_str(), nullptr, nullptr, nullptr, &answer);
    if (answer.isError)
        emit errorCodeSignal(fromUtf8(answer.errorText));
}

void QtUiThread::makeCallSlot(const PhoneCollection& phones)
{
    if (phones.empty())
        return;
    if (phones.size() == 1) {
        makeCallPhone(QString::fromStdWString(phones.front().number));
        return;
    }
    if (m_phonesDialog)
        m_phonesDialog->deleteLater();
    m_phonesDialog = new QtPhones(phones);
    QTUTIL_CHECK(connect(m_phonesDialog.data(), &QtPhones::phoneSelected, this, &QtUiThread::makeCallPhone),
                 "QtUiThread::makeCallSlot");
    m_phonesDialog->show();
    m_phonesDialog->activateWindow();
}

void QtUiThread::networkErrorSlot(const QString& reason)
{
    loginFail(reason);
}

void QtUiThread::errorCodeSlot(const QString& text)
{
    showErrorPopup(text, ErrorPopupMs);
}

void QtUiThread::timeoutSlot()
{
    emit checkConnectionSignal();
}

void QtUiThread::stopTimerSlot()
{
    replaceAttempt(m_reconnectThread, nullptr);
    delete m_reconnectTimer;
    m_reconnectTimer = nullptr;
}

void QtUiThread::checkConnectionSlot()
{
    const auto user = QSettings::UserScope;
    auto attempt = newAttempt(
        QtUtil::ReadSetting(user, SettingsKeys::VelkLogin),
        QtUtil::ReadEncryptedSetting(user, SettingsKeys::VelkPassword, SettingsKeys::PasswordCipherKey),
        QtUtil::ReadSetting(user, SettingsKeys::VelkUrl), QtUtil::ReadBoolSetting(user, SettingsKeys::AdAuth));
    const char* const where = "QtUiThread::checkConnectionSlot";
    QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::sessionSuccess, this, &QtUiThread::stopTimerSlot), where);
    QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::sessionSuccess, this, &QtUiThread::loginSuccess), where);
    // A failed attempt of the cycle shows nothing; only the tray's animation ends.
    auto endProgress = [this](const QString&) { endLoginProgress(); };
    QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::connectionFail, this, endProgress), where);
    QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::loginFail, this, endProgress), where);
    QTUTIL_CHECK(connect(attempt.get(), &QtCstaSessionThread::monitorStartFail, this, endProgress), where);
    QtCstaSessionThread* started = attempt.get();
    replaceAttempt(m_reconnectThread, std::move(attempt));
    started->start(QThread::InheritPriority);
}

void QtUiThread::showOptionsSlot()
{
    APP_LOG << "QtUiThread::showOptionsSlot"
            << "; "
            << "the options dialog is not built yet";
}

void QtUiThread::showAboutSlot()
{
    APP_LOG << "QtUiThread::showAboutSlot"
            << "; "
            << "the about dialog is not built yet";
}

void QtUiThread::clearedSlot(const CallLeg& leg)
{
    m_callActions->handleCallEnd(leg);
    // The call pop-up goes only when its own leg clears.
    if (m_callWindow && m_callWindowLeg.sameLeg(leg)) {
        m_callWindow->deleteLater();
        m_callWindow = nullptr;
    }
}

void QtUiThread::deliveredSlot(const CallEventData& event)
{
    handleCallEvent(event, false);
}

void QtUiThread::establishedSlot(const CallEventData& event)
{
    handleCallEvent(event, true);
}

void QtUiThread::handleCallEvent(const CallEventData& event, bool answered)
{
    CallActions::StartAction action;
    switch (m_callActions->handleCallEvent(event, answered, &action)) {
    case CallActions::StartDecision::Launch:
        m_callActions->triggerStartAction(action);
        break;
    case CallActions::StartDecision::Prompt:
        showAlert(event.leg, action);
        break;
    case CallActions::StartDecision::Nothing:
        break;
    }
}

void QtUiThread::triggerActionSlot(const QString& globalCallId, const QString& callerNumber, const QString& callerName,
                                   const QString& calledNumber, int appIndex, const QString& appPath,
                                   const QString& cmdLine, const CadVelkCollection& cad)
{
    m_callActions->triggerAction(globalCallId, callerNumber, callerName, calledNumber, appIndex, appPath, cmdLine, cad);
}

void QtUiThread::triggerEndActionSlot(const QString& callerId, int callDuration, int appIndex, const QString& appPath,
                                      const QString& cmdLine)
{
    m_callActions->triggerEndAction(callerId, callDuration, appIndex, appPath, cmdLine);
}

void QtUiThread::showAlert(const CallLeg& leg, const CallActions::StartAction& action)
{
    const QString caption = tr("Tavo Notification");
    Orva::NotificationInfoPtr info(
        new Orva::OrvaNotificationInfoBase(caption, 0, Orva::OrvaNotificationInfoBase::LogoIcon,
                                           CallActions::alertText(leg.inbound, action.callerName, action.callerNumber),
                                           caption),
        false);
    if (m_callWindow)
        m_callWindow->deleteLater();
    auto* window =
        new QtCallNotificationWindow(info.get(), nullptr, action.globalCallId, action.callerNumber, action.callerName,
                                     action.calledNumber, action.appIndex, action.appPath, action.cmdLine, action.cad);
    m_callInfo = info;
    m_callWindow = window;
    m_callWindowLeg = leg;
    window->placeAndPaint();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    QTUTIL_CHECK(connect(window, &QtCallNotificationWindow::acceptTriggerSignal, this, &QtUiThread::triggerActionSlot),
                 "QtUiThread::showAlert");
}

void QtUiThread::rebindSlot(const QString& type, const QString& device)
{
    CSTAGeneralResponse answer;
    if (m_client->CstaAssignDevice(type.toUtf8().constData(), device.toUtf8().constData(), "", &answer) != 0)
        APP_LOG << "Error set agent due to=" << answer.errorText;
}

void QtUiThread::closeUiDialogsSlot()
{
    if (m_loginDialog && m_loginDialog->isVisible())
        m_loginDialog->close();
}

void QtUiThread::notifyAlertNonModal(int severity, const QString& text, int milliseconds)
{
    showPopup(tr("Tavo Lync"), severity, text, milliseconds);
}

void QtUiThread::releaseLyncInst()
{
    if (!m_lyncLink)
        return;
    m_lyncLink->release();
    notifyAlert(2, tr("Lync is not available, please start it to continue."), -1);
    emit initLyncChecker();
}

void QtUiThread::showErrorPopup(const QString& text, int milliseconds)
{
    showPopup(tr("VELK Error"), 2, text, milliseconds);
}

void QtUiThread::showPopup(const QString& caption, int severity, const QString& text, int milliseconds)
{
    // Error and alert pop-ups share one place: a new one replaces the one on screen.
    Orva::NotificationInfoPtr info(
        new Orva::OrvaNotificationInfoBase(caption, severity, Orva::OrvaNotificationInfoBase::LogoIcon, text, caption),
        false);
    if (m_alertWindow)
        m_alertWindow->deleteLater();
    auto* window = new Orva::OrvaNotificationWindow(info.get(), nullptr);
    m_alertInfo = info;
    m_alertWindow = window;
    window->placeAndPaint();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    if (milliseconds != -1)
        QTimer::singleShot(milliseconds, window, &QWidget::close);
}
