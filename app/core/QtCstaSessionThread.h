#pragma once

#include <QString>
#include <QThread>

#include <chrono>
#include <memory>

class CstaClient;
class SessionMutex;
struct _AsyncResponseParams;

namespace platform {
class WakeupSignal;
}

// One attempt to reach a working session: probe the server's port, connect,
// log in (password or single sign-on), monitor the user's device, bind the
// agent's device, and report exactly one outcome signal.
//
// The steps run on the attempt's own thread, except the binding, which runs
// inside the monitor-start answer on the connection's dispatch thread, so
// that no event is handled before the device is bound. The library's
// callbacks hand their results over through a shared state that they reach
// by a weak reference, so a callback that comes late never touches a deleted
// attempt. Each step that waits for the server ends at the step time-out
// (the binding at the library's answer time), at a forwarded network error
// of the attempt's connection, or at cancel(). The shared session mutex is
// held from the first step to the last and only then.
//
// The object itself lives on its creator's thread. Delete it with
// deleteLater() once finished() came, or delete it directly: the destructor
// cancels the attempt and waits for its thread, which ends promptly.
class QtCstaSessionThread : public QThread
{
    Q_OBJECT

public:
    // Binds the agent's device from the settings, or the given one; waits
    // for the answer and logs a refusal. The one place a device is bound.
    static void bindAgent(CstaClient* client);
    // What a server that cannot be reached is reported with; the longest
    // notice the program shows.
    static QString connectionFailureText();
    // False when the server refused or did not answer; failure, when given,
    // then holds the reason.
    static bool bindDevice(CstaClient* client, const QString& type, const QString& device, QString* failure = nullptr);

    QtCstaSessionThread(const QString& loginName, const QString& password, const QString& host, bool adAuth,
                        CstaClient* client, const std::shared_ptr<SessionMutex>& sessionMutex);
    ~QtCstaSessionThread() override;

    QtCstaSessionThread(const QtCstaSessionThread&) = delete;
    QtCstaSessionThread& operator=(const QtCstaSessionThread&) = delete;

    // Set before start(): the server port (default "7778") and how long each
    // step may wait for the server (default the library's answer time, 60 s).
    void setPort(const QString& port);
    void setStepTimeout(std::chrono::milliseconds timeout);

    // Ends the attempt as soon as possible without any further outcome signal:
    // the wait for the session mutex, the probe and every wait for the server
    // return at once; a connection the attempt made and that is still the
    // facade's current one is stopped. Any thread.
    void cancel();

    // The connection lost or failed (the controller's network-error handler
    // forwards its reason here, on any thread): a running attempt that has
    // connected, or is connecting, ends at once with connectionFail.
    void networkError(const QString& reason);

    // Whether host answers on port: the name resolved as the connection
    // resolves it (any family), its addresses tried in turn, each for at most
    // 1.5 s. cancel (may be null) cuts the wait short.
    static bool isServerReachable(const QString& host, const QString& port, platform::WakeupSignal* cancel = nullptr);

    // The text of the tray while an attempt runs.
    static QString progressText();

signals:
    void sessionSuccess();
    void connectionFail(const QString& text);
    void loginFail(const QString& text);
    void monitorStartFail(const QString& text);
    // Emitted once, before the connect request: the controller starts the
    // tray's progress animation with text on the GUI thread. Queued delivery
    // keeps it ahead of the outcome signal.
    void progressStarted(const QString& text);
    // An attempt that emitted progressStarted ended without an outcome signal
    // (cancelled, or an unexpected error): whoever started the animation
    // ends it. Emitted before the session mutex is released, so it is queued
    // ahead of the next attempt's progressStarted.
    void progressCancelled();

protected:
    void run() override;

private:
    struct State;

    bool lockSessionMutex();
    void runAttempt();
    void sendLogin(int mode, const QString& user, const QString& password);
    // Each outcome signal goes through these, so the end of run() knows
    // whether one was reported.
    void reportSuccess();
    void reportConnectionFail();
    void reportLoginFail(const QString& text);
    void reportMonitorStartFail(const QString& text);
    // The monitor-start answer, on the dispatch thread: binds the device
    // there before the attempt's thread hears of the answer.
    static void monitorStartAnswered(const std::weak_ptr<State>& weak, CstaClient* client,
                                     const _AsyncResponseParams& params);
    void stopConnectionIfCurrent();
    // The attempt's connection has failed or been stopped: an absent answer
    // then means the connection was lost, not that the server said nothing.
    bool connectionStopped() const;

    CstaClient* client;
    std::shared_ptr<SessionMutex> sessionMutex;
    QString loginName;
    QString password;
    QString host;
    bool adAuth;
    QString port;
    QString connectionErrorText;
    std::chrono::milliseconds stepTimeout;
    std::shared_ptr<State> state;
    // The attempt's own thread only.
    bool progressShown = false;
    bool outcomeReported = false;
};
