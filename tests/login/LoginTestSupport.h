#pragma once

// Shared helpers of the login tests: a fake server that answers the login,
// monitor-start and binding requests as a test scripts them, a facade whose
// network-error slot is forwarded to the running attempt as the controller
// forwards it, and a recorder of an attempt's outcome signals.

#include "app/core/QtCstaSessionThread.h"
#include "app/core/SessionMutex.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/CstaHandlerTable.h"
#include "Shared/Util/QtUtilities.h"

#include "support/FastConnectorOptions.h"
#include "support/QtPrinters.h"
#include "tools/fakeserver/FakeServer.h"

#include <QObject>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace login_test {

// Every test starts from an empty settings store, also when several run in one process.
inline void clearSettings()
{
    QtUtil::CreateSettings(QSettings::UserScope)->clear();
}

constexpr const char* LoginAccepted = "<loginResponce Code=\"0\" ext=\"101\">OK</loginResponce>";
constexpr const char* MonitorAccepted =
    "<MonitorStartResponse><monitorCrossRefID>17</monitorCrossRefID></MonitorStartResponse>";
constexpr const char* BindAccepted = "<AssignDeviceResponse/>";

inline std::string loginRefused(const std::string& text)
{
    return "<loginFailed Code=\"3\">" + text + "</loginFailed>";
}

// What the server answers, by request kind; an absent answer is never sent.
struct Script
{
    std::deque<std::optional<std::string>> loginAnswers{std::string(LoginAccepted)};
    std::optional<std::string> monitorAnswer{std::string(MonitorAccepted)};
    std::optional<std::string> bindAnswer{std::string(BindAccepted)};
};

class LoginServer
{
    // Before the server, so that its thread, which answers from the script,
    // has stopped when they go.
    std::mutex m_mutex;
    Script script;
    std::vector<std::string> m_received;

public:
    explicit LoginServer(const FakeServer::Options& options = FakeServer::Options())
        : server(options)
    {
        server.setResponder([this](const FakeServer::Frame& frame) -> std::optional<std::string> {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (frame.body.find("<loginRequest") != std::string::npos) {
                if (script.loginAnswers.empty())
                    return std::nullopt;
                auto answer = script.loginAnswers.front();
                script.loginAnswers.pop_front();
                return answer;
            }
            if (frame.body.find("<MonitorStart") != std::string::npos)
                return script.monitorAnswer;
            if (frame.body.find("<AssignDevice") != std::string::npos)
                return script.bindAnswer;
            return std::nullopt;
        });
    }

    void setScript(const Script& newScript)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        script = newScript;
    }

    QString port() const { return QString::number(server.port()); }

    // The bodies received so far (keepalives left out), in order.
    std::vector<std::string> bodies()
    {
        while (auto frame = server.waitForFrame(std::chrono::milliseconds(0))) {
            if (frame->body.find("<keepalive") == std::string::npos)
                m_received.push_back(frame->body);
        }
        return m_received;
    }
    std::vector<std::string> bodiesContaining(const std::string& text)
    {
        std::vector<std::string> found;
        for (const auto& body : bodies())
            if (body.find(text) != std::string::npos)
                found.push_back(body);
        return found;
    }

    FakeServer server;
};

// The facade with the NetworkError slot forwarded to the attempt that runs, as the
// controller does.
class ForwardingClient
{
public:
    explicit ForwardingClient(const ConnectorOptions& options = fastConnectorOptions())
        : client(table(), options)
    {}

    void forwardTo(QtCstaSessionThread* attempt)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_attempt = attempt;
    }
    int networkErrors() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_networkErrors;
    }

    CstaClient client;

private:
    CstaHandlerTable table()
    {
        CstaHandlerTable handlers;
        handlers.slot<EventSlot::NetworkError>() = [this](const _NetworkErrParams& params) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_networkErrors;
            if (m_attempt)
                m_attempt->networkError(QString::fromStdString(params.reason));
        };
        return handlers;
    }

    mutable std::mutex m_mutex;
    QtCstaSessionThread* m_attempt = nullptr;
    int m_networkErrors = 0;
};

// The outcome signals of one attempt as they reach the GUI thread, in order.
class OutcomeRecorder : public QObject
{
public:
    explicit OutcomeRecorder(QtCstaSessionThread* attempt)
    {
        connect(attempt, &QtCstaSessionThread::progressStarted, this,
                [this](const QString& text) { events << "progress:" + text; });
        connect(attempt, &QtCstaSessionThread::sessionSuccess, this, [this] { events << "success"; });
        connect(attempt, &QtCstaSessionThread::connectionFail, this,
                [this](const QString&) { events << "connectionFail"; });
        connect(attempt, &QtCstaSessionThread::loginFail, this,
                [this](const QString& text) { events << "loginFail:" + text; });
        connect(attempt, &QtCstaSessionThread::monitorStartFail, this,
                [this](const QString& text) { events << "monitorStartFail:" + text; });
        connect(attempt, &QtCstaSessionThread::progressCancelled, this, [this] { events << "progress cancelled"; });
    }

    // The outcome (the last event that is not about the progress), empty when none came.
    QString outcome() const
    {
        for (int i = events.size() - 1; i >= 0; --i)
            if (!events[i].startsWith("progress"))
                return events[i];
        return {};
    }
    int outcomes() const
    {
        int count = 0;
        for (const auto& event : events)
            count += event.startsWith("progress") ? 0 : 1;
        return count;
    }

    QStringList events;
};

// Waits until the attempt's thread has ended and its queued signals arrived.
inline bool waitForEnd(QtCstaSessionThread& attempt, OutcomeRecorder& recorder,
                       std::chrono::milliseconds timeout = std::chrono::seconds(15))
{
    const bool ended = QTest::qWaitFor([&] { return attempt.isFinished(); }, static_cast<int>(timeout.count()));
    // The outcome was posted before the thread ended.
    QCoreApplication::sendPostedEvents(&recorder);
    return ended;
}

} // namespace login_test
