#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CstaClient;
class QTimer;
class QtCstaSessionThread;
class SessionMutex;

// The login attempts of the running copy: the login at start, the
// reconnection cycle after a lost connection, and the settings every attempt
// gets, also the login dialog's. Reports a login that worked or failed, and
// the tray's progress; what a login means for the rest of the program is
// left to its user. Lives on the GUI thread; networkError() may come from any.
class LoginCoordinator : public QObject
{
    Q_OBJECT

public:
    // The credentials as the user saved them.
    struct Credentials
    {
        QString login;
        QString password;
        QString url;
        bool adAuth = false;
    };

    struct Options
    {
        // The server's port for every attempt.
        QString serverPort = QStringLiteral("7778");
        // How long each step of an attempt may wait for the server.
        std::chrono::milliseconds stepTimeout{60000};
        // The period of the reconnection cycle.
        int reconnectIntervalMs = 20000;
    };

    // The four ways an attempt ends.
    enum class Outcome
    {
        Success,
        ConnectionFail,
        LoginFail,
        MonitorStartFail,
    };
    using OutcomeHandler = std::function<void(Outcome outcome, const QString& text)>;

    // client and sessionMutex are handed on to each attempt.
    LoginCoordinator(CstaClient* client, std::shared_ptr<SessionMutex> sessionMutex, const Options& options,
                     QObject* parent = nullptr);
    // Joins every attempt of its own.
    ~LoginCoordinator() override;

    LoginCoordinator(const LoginCoordinator&) = delete;
    LoginCoordinator& operator=(const LoginCoordinator&) = delete;

    static Credentials savedCredentials();
    // Delivers each of attempt's outcomes to handler on receiver's thread.
    static void onOutcome(QtCstaSessionThread* attempt, QObject* receiver, OutcomeHandler handler);
    // Binds the agent's device; false, with the reason in failure, when refused.
    static bool bindDevice(CstaClient* client, const QString& type, const QString& device, QString* failure);

    // An attempt made elsewhere (the login dialog's), before it starts: it
    // gets the port, step time-out and progress of ours, and, being a login
    // by hand, ends the cycle, whose next attempt would replace its connection.
    void adoptAttempt(QtCstaSessionThread* attempt);
    // A login with the given credentials, replacing the one before. With
    // retryWhenUnreached, a server not reached starts the cycle when
    // "AutoReconnect" is set; refused credentials never do.
    void startLogin(const Credentials& credentials, bool retryWhenUnreached);

    // The reconnection cycle: an attempt with the saved credentials every
    // period, the first one period after the start, until one logs in.
    void startCycle();
    void stopCycle();
    bool isReconnecting() const { return m_reconnectTimer != nullptr; }
    // One attempt of the cycle, now; it replaces the cycle's attempt before.
    void reconnectNow();

    // The connection failed (any thread): a running attempt of ours ends at once.
    void networkError(const QString& reason);
    // Attempts of ours not yet deleted: running, or ended and about to go.
    // Each is let go as soon as it ends, so an outage keeps none.
    int attemptsHeld() const;

    // Cancels every attempt of ours and waits for their threads; endOthers
    // runs once all are told, so that other attempts end side by side.
    void joinAttempts(const std::function<void()>& endOthers = std::function<void()>());

signals:
    // An attempt of ours logged in.
    void loggedIn();
    // The login's attempt failed (the cycle's failures are silent).
    void loginFailed(const QString& reason);
    void progressStarted(const QString& text);
    // An attempt's progress ended without an outcome shown to the user.
    void progressEnded();

private:
    std::unique_ptr<QtCstaSessionThread> newAttempt(const Credentials& credentials);
    // Port, step time-out and progress of an attempt.
    void prepareAttempt(QtCstaSessionThread* attempt);
    // Replaces the attempt held in slot; the old one ends outside the lock.
    void replaceAttempt(std::unique_ptr<QtCstaSessionThread>& slot, std::unique_ptr<QtCstaSessionThread> attempt);
    // An attempt of ours whose thread has ended leaves its slot and is deleted.
    void releaseEnded(QtCstaSessionThread* attempt);
    // Cancels the attempt and deletes it later, or at once while Qt closes down.
    void retire(std::unique_ptr<QtCstaSessionThread> attempt);

    CstaClient* m_client;
    std::shared_ptr<SessionMutex> m_sessionMutex;
    Options m_options;
    // The lock lets the connector thread's network error reach the attempts.
    mutable std::mutex m_attemptLock;
    std::unique_ptr<QtCstaSessionThread> m_loginAttempt;
    std::unique_ptr<QtCstaSessionThread> m_reconnectAttempt;
    // Replaced attempts, cancelled and left to end by themselves; joined at the end.
    std::vector<QPointer<QtCstaSessionThread>> m_retiredAttempts;
    QTimer* m_reconnectTimer = nullptr;
};
