#include "app/core/QtCstaSessionThread.h"

#include "app/core/AppConstants.h"
#include "app/core/SessionMutex.h"
#include "platform/CrashSignals.h"
#include "platform/GuardedCall.h"
#include "platform/TcpSocket.h"
#include "platform/WakeupSignal.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/CSTAGeneralResponse.h"
#include "protocol/connector/PasswordEncoding.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/SspiContext.h"
#include "Shared/Util/WinUtilities.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace {

// How long one address of the probe may take to accept: long enough for a
// slow network, short enough that a dead server is reported quickly.
constexpr int ProbeTimeoutMs = 1500;
const wchar_t* const MonitoredDevice = L"101";

// What the server said to a request, copied out of the callback.
struct Answer
{
    bool present = false;
    bool isError = false;
    std::string errorText;
};

Answer readAnswer(const _AsyncResponseParams& result)
{
    Answer answer;
    if (result.response) {
        answer.present = true;
        answer.isError = result.response->isError;
        answer.errorText = result.response->errorText;
    }
    return answer;
}

} // namespace

// Everything the library's threads hand to the attempt's thread. The
// callbacks hold it weakly: once the attempt is gone, they find nothing.
struct QtCstaSessionThread::State
{
    enum class Step
    {
        Preparing,
        Connecting,
        LoggingIn,
        Monitoring,
        Binding,
        Done
    };

    std::mutex mutex;
    std::condition_variable changed;
    platform::WakeupSignal wakeup; // cuts the probe short on cancel

    bool cancelled = false;
    Step step = Step::Preparing;
    bool acceptNetworkErrors = false;
    bool networkError = false;
    std::string networkReason;
    // The connection this attempt made (the facade's id of it).
    CstaClient::ConnectionId connection = 0;

    int loginMode = 1;
    int loginRequest = 0; // number of the login request in flight
    std::optional<int> connectCode;
    std::optional<Answer> loginAnswer;
    std::optional<Answer> monitorAnswer;

    void notify() { changed.notify_all(); }
};

QtCstaSessionThread::QtCstaSessionThread(const QString& loginName_, const QString& password_, const QString& host_,
                                         bool adAuth_, CstaClient* client_,
                                         const std::shared_ptr<SessionMutex>& sessionMutex_)
    : client(client_)
    , sessionMutex(sessionMutex_)
    , loginName(loginName_)
    , password(password_)
    , host(host_)
    , adAuth(adAuth_)
    , port(QString::fromLatin1(AppConstants::ServerPort))
    , connectionErrorText(connectionFailureText())
    , stepTimeout(std::chrono::seconds(60))
    , state(std::make_shared<State>())
{}

QtCstaSessionThread::~QtCstaSessionThread()
{
    cancel();
    if (QThread::currentThread() == this) {
        APP_LOG_AT("QtCstaSessionThread::~QtCstaSessionThread") << "refused to wait for its own thread";
        return;
    }
    wait();
    // Pairs with the last step of run().
    const std::lock_guard<std::mutex> lastStep(state->mutex);
}

void QtCstaSessionThread::setPort(const QString& port_)
{
    port = port_;
}

void QtCstaSessionThread::setStepTimeout(std::chrono::milliseconds timeout)
{
    stepTimeout = timeout;
}

QString QtCstaSessionThread::progressText()
{
    return QStringLiteral("The login is in progress");
}

void QtCstaSessionThread::cancel()
{
    bool binding;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->cancelled = true;
        binding = state->step == State::Step::Binding;
    }
    state->wakeup.signal();
    state->notify();
    sessionMutex->wakeWaiters();
    // The binding waits inside the library: only stopping the connection
    // wakes it before its own time-out.
    if (binding)
        stopConnectionIfCurrent();
}

void QtCstaSessionThread::networkError(const QString& reason)
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->acceptNetworkErrors || state->networkError)
            return;
        state->networkError = true;
        state->networkReason = reason.toStdString();
    }
    state->notify();
}

bool QtCstaSessionThread::isServerReachable(const QString& host, const QString& port, platform::WakeupSignal* cancel)
{
    bool numeric = false;
    const int portNumber = port.toInt(&numeric, 10);
    if (!numeric || portNumber <= 0 || portNumber > 65535)
        return false;
    const platform::ResolveResult resolved = platform::TcpSocket::resolve(host.toStdString(), portNumber);
    if (resolved.error != 0)
        return false;
    for (const platform::SocketAddress& address : resolved.addresses) {
        platform::TcpSocket socket;
        if (!socket.open(address))
            continue;
        int errorCode = 0;
        const auto outcome = socket.connect(address, ProbeTimeoutMs, cancel, errorCode);
        socket.shutdownBoth();
        socket.close();
        if (outcome == platform::TcpSocket::Connected)
            return true;
        if (outcome == platform::TcpSocket::ConnectWoken)
            return false;
    }
    return false;
}

void QtCstaSessionThread::run()
{
    platform::CrashSignals::prepareThread();
    if (lockSessionMutex()) {
        platform::guardedCall([this] { runAttempt(); },
                              [](const char* failure) {
                                  APP_LOG_AT("QtCstaSessionThread::run") << (failure ? failure : "unknown exception");
                              });
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->step = State::Step::Done;
            state->acceptNetworkErrors = false;
        }
        // Whatever ended the attempt, the animation it started ends too.
        if (progressShown && !outcomeReported)
            emit progressCancelled();
        sessionMutex->unlock();
    }
    // The thread's last step takes the lock that the destructor takes after
    // wait(): QThread::wait() synchronises inside Qt, out of ThreadSanitizer's
    // sight, and this makes the order visible to it.
    const std::lock_guard<std::mutex> lastStep(state->mutex);
}

void QtCstaSessionThread::reportSuccess()
{
    outcomeReported = true;
    emit sessionSuccess();
}

void QtCstaSessionThread::reportConnectionFail()
{
    outcomeReported = true;
    emit connectionFail(connectionErrorText);
}

void QtCstaSessionThread::reportLoginFail(const QString& text)
{
    outcomeReported = true;
    emit loginFail(text);
}

void QtCstaSessionThread::reportMonitorStartFail(const QString& text)
{
    outcomeReported = true;
    emit monitorStartFail(text);
}

bool QtCstaSessionThread::lockSessionMutex()
{
    // cancel() wakes the wait after it set the flag.
    return sessionMutex->lock([this] {
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->cancelled;
    });
}

void QtCstaSessionThread::runAttempt()
{
    using Step = State::Step;

    if (!isServerReachable(host, port, &state->wakeup)) {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->cancelled)
                return;
        }
        APP_LOG << "connection to VELK is not available " << host.toStdString() << " " << port.toStdString();
        reportConnectionFail();
        return;
    }

    std::unique_lock<std::mutex> lock(state->mutex);
    if (state->cancelled)
        return;
    state->step = Step::Connecting;
    lock.unlock();

    progressShown = true;
    emit progressStarted(progressText());

    // An IPv6 literal needs brackets so its colons are not taken for the port's.
    const QString address =
        (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + port;
    const std::weak_ptr<State> weak = state;
    const int connectResult = client->CstaAsyncConnect(
        address.toUtf8().constData(), true,
        [weak](_AsyncResponseParams& result) {
            if (const auto shared = weak.lock()) {
                std::lock_guard<std::mutex> guard(shared->mutex);
                if (shared->step == Step::Connecting && !shared->connectCode)
                    shared->connectCode = result.code;
                shared->notify();
            }
        },
        false);

    lock.lock();
    state->connection = client->currentConnection();
    // Only now: a network error raised before was one of the replaced connection.
    state->acceptNetworkErrors = true;
    if (connectResult != 0) {
        lock.unlock();
        reportConnectionFail();
        return;
    }

    auto deadline = std::chrono::steady_clock::now() + stepTimeout;
    for (;;) {
        const bool woken = state->changed.wait_until(lock, deadline, [&] {
            if (state->cancelled || state->networkError)
                return true;
            switch (state->step) {
            case Step::Connecting:
                return state->connectCode.has_value();
            case Step::LoggingIn:
                return state->loginAnswer.has_value();
            case Step::Monitoring:
            case Step::Binding:
                return state->monitorAnswer.has_value();
            default:
                return true;
            }
        });

        if (state->cancelled) {
            lock.unlock();
            stopConnectionIfCurrent();
            return;
        }
        if (state->networkError) {
            const std::string reason = state->networkReason;
            lock.unlock();
            APP_LOG_AT("QtCstaSessionThread::run") << "connection lost during the login: " << reason;
            reportConnectionFail();
            return;
        }
        if (!woken && state->step == Step::Binding) {
            // The binding waits inside the library, which ends it at its own
            // answer time; the connection's stop ends it sooner.
            deadline = std::chrono::steady_clock::now() + stepTimeout;
            continue;
        }
        if (!woken) {
            // The server never answered this step: end the attempt and its
            // connection; a late answer finds the attempt done.
            const Step step = state->step;
            state->step = Step::Done;
            lock.unlock();
            APP_LOG_AT("QtCstaSessionThread::run")
                << "no answer within " << static_cast<long long>(stepTimeout.count()) << " ms";
            stopConnectionIfCurrent();
            if (step == Step::Connecting) {
                reportConnectionFail();
            } else if (step == Step::LoggingIn) {
                reportLoginFail(tr("No error response provided"));
            } else {
                APP_LOG << "monitorStart error: ";
                reportMonitorStartFail(QString());
            }
            return;
        }

        switch (state->step) {
        case Step::Connecting: {
            const int code = *state->connectCode;
            if (code != 0) {
                lock.unlock();
                reportConnectionFail();
                return;
            }
            state->step = Step::LoggingIn;
            state->loginMode = adAuth ? 0 : 1;
            lock.unlock();
            if (adAuth) {
                // Single sign-on: the session's user and its Kerberos token.
                SspiContext context;
                const std::string token = context.GetKerberosToken();
                QString ssoPassword = QStringLiteral(" ");
                if (!token.empty())
                    ssoPassword += QString::fromStdString(
                        base64Encode(reinterpret_cast<const unsigned char*>(token.data()), token.size()));
                sendLogin(0, QString::fromStdWString(WinUtil::GetSessionUserName()), ssoPassword);
            } else {
                sendLogin(1, loginName, password);
            }
            lock.lock();
            deadline = std::chrono::steady_clock::now() + stepTimeout;
            break;
        }
        case Step::LoggingIn: {
            const Answer answer = *state->loginAnswer;
            state->loginAnswer.reset();
            if (!answer.present) {
                lock.unlock();
                if (connectionStopped())
                    reportConnectionFail();
                else
                    reportLoginFail(tr("No error response provided"));
                return;
            }
            if (!answer.isError) {
                state->step = Step::Monitoring;
                lock.unlock();
                const std::weak_ptr<State> weakState = state;
                CstaClient* const facade = client;
                const int result = client->CstaMonitorStart(
                    MonitoredDevice,
                    [weakState, facade](_AsyncResponseParams& params) {
                        monitorStartAnswered(weakState, facade, params);
                    },
                    true);
                if (result != 0) {
                    // Not even queued: the connection is gone.
                    reportConnectionFail();
                    return;
                }
                lock.lock();
                deadline = std::chrono::steady_clock::now() + stepTimeout;
                break;
            }
            if (state->loginMode == 1) {
                // A refused digest: once more with the password as typed.
                state->loginMode = 0;
                lock.unlock();
                sendLogin(0, loginName, password);
                lock.lock();
                deadline = std::chrono::steady_clock::now() + stepTimeout;
                break;
            }
            lock.unlock();
            reportLoginFail(QString::fromStdString(answer.errorText));
            return;
        }
        case Step::Monitoring:
        case Step::Binding: {
            const Answer answer = *state->monitorAnswer;
            lock.unlock();
            if (!answer.present && connectionStopped()) {
                reportConnectionFail();
                return;
            }
            if (!answer.present || answer.isError) {
                APP_LOG << "monitorStart error: " << answer.errorText;
                reportMonitorStartFail(QString::fromStdString(answer.errorText));
                return;
            }
            // The binding has been answered (or given up) on the dispatch thread.
            const bool lost = connectionStopped();
            lock.lock();
            if (state->cancelled)
                return;
            if (state->networkError || lost) {
                // The connection died while binding: no working session to report.
                lock.unlock();
                reportConnectionFail();
                return;
            }
            state->step = Step::Done;
            lock.unlock();
            reportSuccess();
            return;
        }
        default:
            return;
        }
    }
}

void QtCstaSessionThread::sendLogin(int mode, const QString& user, const QString& password_)
{
    int request;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        request = ++state->loginRequest;
    }
    std::wstring company;
    std::wstring product;
    std::wstring version;
    WinUtil::GetPrimaryModuleProductInfo(company, product, version);
    const std::wstring userText = user.toStdWString();
    const std::wstring passwordText = password_.toStdWString();
    const std::weak_ptr<State> weak = state;
    const int result = client->CstaLogin(
        userText.c_str(), passwordText.c_str(), L"User", L"Desktop", version.c_str(), 2, 0, mode, false, 1, 2, false,
        L"", [weak, request](_AsyncResponseParams& params) {
            if (const auto shared = weak.lock()) {
                std::lock_guard<std::mutex> guard(shared->mutex);
                // An answer to an earlier login of this attempt is not this one's.
                if (shared->step == State::Step::LoggingIn && shared->loginRequest == request && !shared->loginAnswer)
                    shared->loginAnswer = readAnswer(params);
                shared->notify();
            }
        });
    if (result != 0) {
        // Not queued: the connection is gone; end the attempt as a lost connection.
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->networkError) {
                state->networkError = true;
                state->networkReason = "the login request was not sent";
            }
        }
        state->notify();
    }
}

void QtCstaSessionThread::monitorStartAnswered(const std::weak_ptr<State>& weak, CstaClient* client,
                                               const _AsyncResponseParams& params)
{
    const auto shared = weak.lock();
    if (!shared)
        return;
    const Answer answer = readAnswer(params);
    bool bind = false;
    {
        std::lock_guard<std::mutex> guard(shared->mutex);
        if (shared->step != State::Step::Monitoring || shared->monitorAnswer) {
            shared->notify();
            return;
        }
        bind = answer.present && !answer.isError && !shared->cancelled;
        if (bind)
            shared->step = State::Step::Binding;
    }
    // Bound here, on the dispatch thread: the events that follow wait until
    // the binding is answered. A cancel stops the connection, which ends the wait.
    if (bind)
        bindAgent(client);
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->monitorAnswer = answer;
    shared->notify();
}

QString QtCstaSessionThread::connectionFailureText()
{
    return tr("Unable to establish communication with VELK system.\n\nPlease check network "
              "connectivity and ensure that the \nVELK system is powered on.");
}

void QtCstaSessionThread::bindAgent(CstaClient* client)
{
    bindDevice(client, QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::BindType),
               QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::BindValue));
}

bool QtCstaSessionThread::bindDevice(CstaClient* client, const QString& type, const QString& device, QString* failure)
{
    const CstaClient::ConnectionId connection = client->currentConnection();
    CSTAGeneralResponse answer;
    // An error answer is an answer to the facade, and a refusal all the same.
    if (client->CstaAssignDevice(type.toUtf8().constData(), device.toUtf8().constData(), "", &answer) == 0 &&
        !answer.isError)
        return true;
    // Unanswered because its connection was closed or lost: nobody refused
    // it, and whoever closed it (a logout, the exit) or lost it says so.
    if (answer.isError || !client->isConnectionStopped(connection))
        APP_LOG << "Error set agent due to=" << answer.errorText;
    if (failure)
        *failure =
            answer.errorText.empty() ? tr("No error response provided") : QString::fromStdString(answer.errorText);
    return false;
}

bool QtCstaSessionThread::connectionStopped() const
{
    CstaClient::ConnectionId mine;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        mine = state->connection;
    }
    return client->isConnectionStopped(mine);
}

void QtCstaSessionThread::stopConnectionIfCurrent()
{
    CstaClient::ConnectionId mine;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        mine = state->connection;
    }
    client->disconnectIfCurrent(mine);
}
