#pragma once

#include "app/core/CallActions.h"
#include "app/core/CallEventData.h"
#include "app/core/CallLeg.h"
#include "app/core/CallLegTracker.h"
#include "ui/OrvaNotificationInfoBase.h"
#include "app/core/PhoneCollection.h"
#include "app/core/PresenceInfo.h"
#include "protocol/connector/ConnectorOptions.h"
#include "protocol/events/EventParams.h"

#include <boost/function.hpp>

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class CstaClient;
class LyncLink;
class PresenceMirror;
class QtPhones;
class SessionMutex;
class QTimer;
class QtCallNotificationWindow;
class QtCstaSessionThread;
class QtUserLogin;

namespace platform {
class Launcher;
}

namespace Orva {
class OrvaNotificationWindow;
}

Q_DECLARE_METATYPE(CadVelkCollection)

// The application's controller. It owns the client facade and fills its
// handler table; the handlers run on the library's threads, never touch a
// widget, and reach the GUI thread through queued signals. It also owns the
// login attempts, the dialogs and the pop-ups.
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

    // These only emit a signal, so any thread may call them.
    void showApp();
    void showOptions();
    void showAbout();
    void login();
    void logout();
    void makeCall(const PhoneCollection& phones);
    void notifyAlert(int severity, const QString& text, int milliseconds);

    // Sends the user's presence to the server; no answer is awaited.
    void setPresence(const QString& status, bool automatic);
    void suspend();
    void resume();

    CstaClient* client() const { return m_client.get(); }
    bool isLoggedIn() const { return m_loggedIn; }
    std::vector<AgentRoleEntry> agentRoles() const;
    // The extensions of the roles the user is logged on to.
    std::vector<std::string> loggedOnRoleExtensions() const;
    // The error or alert pop-up on screen, if any (GUI thread).
    Orva::OrvaNotificationWindow* alertWindow() const;
    QtUserLogin* loginDialog() const;
    bool isReconnecting() const { return m_reconnectTimer != nullptr; }
    // The call pop-up on screen, if any (GUI thread).
    QtCallNotificationWindow* callWindow() const;
    const CallLegTracker& callLegs() const { return m_callLegs; }
    // The chat-client link, null without the plug-in manager.
    LyncLink* lyncLink() const { return m_lyncLink.get(); }
    QtPhones* phonesDialog() const;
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
    void startCheckConnectionSlot();
    void reinitLyncSlot();
    void initLyncCheckerSlot();
    void initPluginSlot();
    void showAppSlot();
    void silentLoginSlot(const QString& login, const QString& password, const QString& url, bool adAuth);
    void loginSlot();
    void logoutSlot();
    void loginSuccess();
    void loginFail(const QString& reason);
    void makeCallPhone(const QString& phone);
    void makeCallSlot(const PhoneCollection& phones);
    void networkErrorSlot(const QString& reason);
    void errorCodeSlot(const QString& text);
    void timeoutSlot();
    void stopTimerSlot();
    void checkConnectionSlot();
    void showOptionsSlot();
    void showAboutSlot();
    void clearedSlot(const CallLeg& leg);
    void deliveredSlot(const CallEventData& event);
    void establishedSlot(const CallEventData& event);
    void triggerActionSlot(const QString& globalCallId, const QString& callerNumber, const QString& callerName,
                           const QString& calledNumber, int appIndex, const QString& appPath, const QString& cmdLine,
                           const CadVelkCollection& cad);
    void triggerEndActionSlot(const QString& callerId, int callDuration, int appIndex, const QString& appPath,
                              const QString& cmdLine);
    void rebindSlot(const QString& type, const QString& device);
    void closeUiDialogsSlot();
    void notifyAlertNonModal(int severity, const QString& text, int milliseconds);
    void releaseLyncInst();
    void lyncProcessChecker();

private:
    // The handler table's callbacks: library threads.
    void deliveredAsync(const CallParams& event);
    void clearedAsync(const ClearedParams& event);
    void establishedAsync(const CallParams& event);
    void statusMsgAsync(const StatusMsgParams& event);
    void networkErrorAsync(const _NetworkErrParams& error);
    void errorCodeAsync(const _ErrorParams& error);
    void agentLoginChangeAsync(const AgentLoginChangeParams& event);
    void agentRoleAddedAsync(const AgentRoleAddedParams& event);
    void agentRoleDeletedAsync(const AgentRoleDeletedParams& event);

    void autoLogin();
    bool initLyncConnector();
    void stopLyncListener();
    void lyncStateChanged(int state);
    void connectLoginSlots(QObject* source);
    void initAppWnd();
    // The login at start; with restartOnConnectionFail a failure to reach the
    // server starts the reconnection cycle when "AutoReconnect" is set.
    void startSilentLogin(const QString& login, const QString& password, const QString& url, bool adAuth,
                          bool restartOnConnectionFail);
    std::unique_ptr<QtCstaSessionThread> newAttempt(const QString& login, const QString& password, const QString& url,
                                                    bool adAuth);
    // Port, step time-out and the tray's progress of an attempt, ours or the dialog's.
    void prepareAttempt(QtCstaSessionThread* attempt);
    // Ends the tray's animation in the look of the current state.
    void endLoginProgress();
    // Replaces the attempt held in slot; the old one ends outside the lock.
    void replaceAttempt(std::unique_ptr<QtCstaSessionThread>& slot, std::unique_ptr<QtCstaSessionThread> attempt);
    // Cancels every attempt, ours and the login dialog's, and waits for their threads.
    void joinAttempts();
    void presenceUpdate(const std::string& status);
    void handleCallEvent(const CallEventData& event, bool answered);
    void showAlert(const CallLeg& leg, const CallActions::StartAction& action);
    void showErrorPopup(const QString& text, int milliseconds);
    void showPopup(const QString& caption, int severity, const QString& text, int milliseconds);

    std::shared_ptr<SessionMutex> m_sessionMutex;
    std::mutex m_lyncLock;
    std::unique_ptr<CstaClient> m_client;
    bool m_loggedIn = false;
    boost::function<void()> m_onLoggedIn;
    boost::function<void()> m_onLoggedOut;
    boost::function<void(const QString&)> m_onLoginProgress;
    Options m_options;

    // The controller's own attempts; the lock lets the connector thread's
    // network-error handler reach them.
    std::mutex m_attemptLock;
    std::unique_ptr<QtCstaSessionThread> m_loginThread;
    std::unique_ptr<QtCstaSessionThread> m_reconnectThread;
    // Replaced attempts, cancelled and left to end by themselves; joined at the end.
    std::vector<QPointer<QtCstaSessionThread>> m_retiredAttempts;
    QTimer* m_reconnectTimer = nullptr;
    QPointer<QtUserLogin> m_loginDialog;
    bool m_appWndConnected = false;

    Orva::NotificationInfoPtr m_alertInfo;
    QPointer<Orva::OrvaNotificationWindow> m_alertWindow;

    // Call tracking on the dispatch thread, call actions on the GUI thread.
    CallLegTracker m_callLegs;
    std::unique_ptr<platform::Launcher> m_ownLauncher;
    CallActions* m_callActions = nullptr;
    Orva::NotificationInfoPtr m_callInfo;
    QPointer<QtCallNotificationWindow> m_callWindow;
    CallLeg m_callWindowLeg;

    // The chat-client link; the mirror uses the link, so it goes first.
    std::unique_ptr<LyncLink> m_lyncLink;
    std::unique_ptr<PresenceMirror> m_presenceMirror;
    QTimer* m_lyncCheckerTimer = nullptr;
    QPointer<QtPhones> m_phonesDialog;

    mutable std::mutex m_agentRoleLock;
    std::vector<AgentRoleEntry> m_agentRoles;
};
