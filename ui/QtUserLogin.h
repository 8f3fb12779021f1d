#pragma once

#include "ui/FittedDialog.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class ControlLocks;
class CstaClient;
class QtCstaSessionThread;
class SessionMutex;
class Ui_UserLogin;

// The login dialog: login name, password and server address, or the
// session's own credentials. OK hides it and starts a login attempt of its
// own; a failure shows it again, a success saves the credentials and closes it.
// A text that needs more room than the design gives it grows the dialog.
class QtUserLogin : public FittedDialog
{
    Q_OBJECT

public:
    // client and sessionMutex are only handed on to each attempt. locks (not
    // owned, may be null: nothing locked) decides whether "checkAd" and
    // "editVelkUrl" are enabled.
    QtUserLogin(QWidget* parent, CstaClient* client, const std::shared_ptr<SessionMutex>& sessionMutex,
                const ControlLocks* locks = nullptr);
    ~QtUserLogin() override;

    QtUserLogin(const QtUserLogin&) = delete;
    QtUserLogin& operator=(const QtUserLogin&) = delete;

    // True once a login through the dialog succeeded or the dialog was cancelled.
    bool isFinished() const { return finished; }
    // The attempt last started, or null.
    QtCstaSessionThread* currentAttempt() const { return sessionThread; }
    // Cancels every attempt of the dialog and waits for their threads (the
    // program's end, before the facade goes).
    void endAttempts();

signals:
    void loginSuccess();
    void loginFail(const QString& text);
    // A new attempt exists and is about to start: a receiver connected
    // directly may configure it (port, step time-out) and wire its progress
    // and network-error forwarding. The dialog keeps ownership.
    void attemptCreated(QtCstaSessionThread* attempt);

public slots:
    void accept() override;
    void reject() override;
    void login();
    void sessionSuccess();
    void sessionFail(const QString& text);
    void enableAd(int state);

private:
    void loadCredentials();
    void saveCredentials();
    void retireAttempt();

    std::unique_ptr<Ui_UserLogin> ui;
    CstaClient* client;
    std::shared_ptr<SessionMutex> sessionMutex;
    QtCstaSessionThread* sessionThread = nullptr;
    // Earlier attempts, cancelled and deleted once their threads have ended.
    std::vector<QPointer<QtCstaSessionThread>> retired;
    bool finished = false;
};
