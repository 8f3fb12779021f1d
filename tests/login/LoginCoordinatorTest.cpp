#include "app/core/LoginCoordinator.h"

#include "Shared/Util/SettingsKeys.h"

#include "LoginTestSupport.h"
#include "support/AppLogRecorder.h"
#include "support/FastConnectorOptions.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Outcome = LoginCoordinator::Outcome;

// A port on which nobody listens any more.
int closedPort()
{
    FakeServer gone;
    return gone.port();
}

QStringList processTasks()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Threads of this process, as the kernel counts them.
int processThreads()
{
    return static_cast<int>(processTasks().size());
}

// Each thread's id and name, for a failure's message.
std::string threadNames()
{
    std::string names;
    for (const QString& task : processTasks()) {
        QFile comm("/proc/self/task/" + task + "/comm");
        names += " " + task.toStdString() + ":" +
                 (comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed().toStdString() : std::string("gone"));
    }
    return names;
}

void storeCredentials(bool autoReconnect)
{
    const auto user = QSettings::UserScope;
    QtUtil::WriteSetting(user, SettingsKeys::VelkUrl, "127.0.0.1");
    QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "agent");
    QtUtil::WriteEncryptedSetting(user, SettingsKeys::VelkPassword, "secret", SettingsKeys::PasswordCipherKey);
    QtUtil::WriteBoolSetting(user, SettingsKeys::AutoReconnect, autoReconnect);
}

// The coordinator against the scripted login server; its signals are
// recorded in the order they reach the GUI thread.
class LoginCoordinatorTest : public ::testing::Test
{
protected:
    void SetUp() override { login_test::clearSettings(); }
    void TearDown() override { coordinator.reset(); }

    void makeCoordinator(int port, int reconnectMs = 600000, std::chrono::milliseconds stepTimeout = 5s)
    {
        LoginCoordinator::Options options;
        options.serverPort = QString::number(port);
        options.stepTimeout = stepTimeout;
        options.reconnectIntervalMs = reconnectMs;
        coordinator = std::make_unique<LoginCoordinator>(&facade->client, mutex, options);
        LoginCoordinator* c = coordinator.get();
        QObject::connect(c, &LoginCoordinator::loggedIn, c, [this] { events << "loggedIn"; });
        QObject::connect(c, &LoginCoordinator::loginFailed, c,
                         [this](const QString& text) { events << "failed:" + text; });
        QObject::connect(c, &LoginCoordinator::progressStarted, c, [this](const QString&) { events << "progress"; });
        QObject::connect(c, &LoginCoordinator::progressEnded, c, [this] { events << "progressEnded"; });
    }

    bool waitForEvent(const QString& prefix)
    {
        return waitUntil(
            [&] {
                return std::any_of(events.begin(), events.end(),
                                   [&](const QString& e) { return e.startsWith(prefix); });
            },
            20000);
    }

    login_test::LoginServer server;
    // Replaced only while no coordinator uses it.
    std::unique_ptr<login_test::ForwardingClient> facade = std::make_unique<login_test::ForwardingClient>();
    std::shared_ptr<SessionMutex> mutex = std::make_shared<SessionMutex>();
    QStringList events;
    // Last: it goes first, joining its attempts.
    std::unique_ptr<LoginCoordinator> coordinator;
};

} // namespace

TEST(LoginCoordinatorOutcomes, EachOfTheFourSignalsReachesTheHandlerAsItsOutcome)
{
    QtCstaSessionThread attempt("agent", "secret", "127.0.0.1", false, nullptr, std::make_shared<SessionMutex>());
    QObject receiver;
    std::vector<std::pair<Outcome, QString>> seen;
    LoginCoordinator::onOutcome(&attempt, &receiver,
                                [&seen](Outcome outcome, const QString& text) { seen.emplace_back(outcome, text); });
    emit attempt.sessionSuccess();
    emit attempt.connectionFail("unreachable");
    emit attempt.loginFail("Wrong password");
    emit attempt.monitorStartFail("Device busy");
    const std::vector<std::pair<Outcome, QString>> expected{{Outcome::Success, QString()},
                                                            {Outcome::ConnectionFail, "unreachable"},
                                                            {Outcome::LoginFail, "Wrong password"},
                                                            {Outcome::MonitorStartFail, "Device busy"}};
    EXPECT_EQ(seen, expected);
}

TEST_F(LoginCoordinatorTest, SavedCredentialsAreReadBackAsStored)
{
    storeCredentials(false);
    for (const bool adAuth : {false, true}) {
        QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::AdAuth, adAuth);
        const LoginCoordinator::Credentials saved = LoginCoordinator::savedCredentials();
        EXPECT_EQ(saved.login, "agent");
        EXPECT_EQ(saved.password, "secret");
        EXPECT_EQ(saved.url, "127.0.0.1");
        EXPECT_EQ(saved.adAuth, adAuth);
    }
}

// Only a server not reached is tried again by the cycle, and only when the
// caller and the user asked for it.
TEST_F(LoginCoordinatorTest, ALoginReportsItsOutcomeAndStartsTheCycleOnlyForAServerNotReached)
{
    const int unreachable = closedPort();
    const int reachable = server.server.port();
    const std::string accepted = login_test::LoginAccepted;
    // A refusal of the digest is followed by one of the typed password.
    const std::deque<std::optional<std::string>> refused{login_test::loginRefused("Digest unknown"),
                                                         login_test::loginRefused("Wrong password")};
    const struct
    {
        const char* name;
        int port;
        std::deque<std::optional<std::string>> loginAnswers;
        bool retry;
        bool autoReconnect;
        const char* outcome;
        bool cycle;
    } cases[] = {
        {"accepted", reachable, {accepted}, true, true, "loggedIn", false},
        {"refused", reachable, refused, true, true, "failed:Wrong password", false},
        {"not reached", unreachable, {}, true, true, "failed:", true},
        {"not reached, no AutoReconnect", unreachable, {}, true, false, "failed:", false},
        {"not reached, no retry asked", unreachable, {}, false, true, "failed:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login_test::Script script;
        script.loginAnswers = c.loginAnswers;
        server.setScript(script);
        storeCredentials(c.autoReconnect);
        events.clear();
        // Each case on a client of its own, as each controller has.
        facade = std::make_unique<login_test::ForwardingClient>();
        makeCoordinator(c.port);
        coordinator->startLogin(LoginCoordinator::savedCredentials(), c.retry);
        ASSERT_TRUE(waitForEvent(c.outcome)) << events.join("|").toStdString();
        // The outcome's slots have all run.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(coordinator->isReconnecting(), c.cycle);
        EXPECT_EQ(events.filter("loggedIn").size() + events.filter("failed:").size(), 1);
        coordinator.reset();
    }
}

TEST_F(LoginCoordinatorTest, TheCycleLogsInSilentlyWithTheSavedCredentialsAndEnds)
{
    storeCredentials(true);
    login_test::Script script;
    script.loginAnswers = {login_test::loginRefused("Digest unknown"), login_test::loginRefused("Wrong password"),
                           std::string(login_test::LoginAccepted), std::string(login_test::LoginAccepted)};
    server.setScript(script);
    // The period never ends within the test: its ticks come by hand.
    makeCoordinator(server.server.port());
    coordinator->startCycle();
    ASSERT_TRUE(coordinator->isReconnecting());

    // A refused attempt of the cycle ends only the tray's animation.
    coordinator->reconnectNow();
    ASSERT_TRUE(waitForEvent("progressEnded")) << events.join("|").toStdString();
    EXPECT_TRUE(coordinator->isReconnecting());

    coordinator->reconnectNow();
    ASSERT_TRUE(waitForEvent("loggedIn")) << events.join("|").toStdString();
    EXPECT_FALSE(coordinator->isReconnecting());
    EXPECT_TRUE(events.filter("failed:").isEmpty()) << events.join("|").toStdString();
    const auto logins = server.bodiesContaining("<loginRequest");
    ASSERT_FALSE(logins.empty());
    EXPECT_NE(logins.back().find("agent"), std::string::npos) << logins.back();
}

TEST_F(LoginCoordinatorTest, StoppingTheCycleEndsItsWaitingAttempt)
{
    storeCredentials(true);
    login_test::Script script;
    script.loginAnswers = {std::nullopt};
    server.setScript(script);
    makeCoordinator(server.server.port(), 600000, 600s);
    coordinator->reconnectNow();
    coordinator->startCycle();
    ASSERT_TRUE(waitUntil([this] { return !server.bodiesContaining("<loginRequest").empty(); }, 20000));
    coordinator->stopCycle();
    EXPECT_FALSE(coordinator->isReconnecting());
    // The cancelled attempt ends its animation and reports no outcome.
    ASSERT_TRUE(waitForEvent("progressEnded")) << events.join("|").toStdString();
    EXPECT_TRUE(events.filter("loggedIn").isEmpty());
    EXPECT_TRUE(events.filter("failed:").isEmpty());
}

// A long outage: nothing of a failed attempt stays behind once it has ended,
// neither the attempt nor its thread, nor the connection and its threads.
TEST_F(LoginCoordinatorTest, EachFailedAttemptIsReleasedWhenItEnds)
{
    storeCredentials(true);
    login_test::Script script;
    script.loginAnswers = {};
    server.setScript(script);
    // The period never ends within the test: its ticks come by hand. Each
    // step waits long enough for a handshake on a busy machine, so every
    // attempt gets as far as its unanswered login.
    makeCoordinator(server.server.port(), 600000, 2s);
    coordinator->startCycle();
    // Before any attempt: the test's thread and the server's.
    const int threadsAtRest = processThreads();
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        coordinator->reconnectNow();
        ASSERT_TRUE(waitUntil([&] { return events.filter("progressEnded").size() == attempt; }, 20000))
            << events.join("|").toStdString();
        ASSERT_TRUE(waitUntil([&] { return coordinator->attemptsHeld() == 0; }, 10000));
        // The attempt's connection is closed, not left open beside the next one's.
        EXPECT_TRUE(server.server.waitForDisconnect());
        EXPECT_EQ(server.server.connectionCount(), attempt);
        // An ended attempt's thread leaves the kernel's list a moment after the
        // attempt is let go (Qt's wait() returns before the thread has exited),
        // later still on a busy machine, so the count is waited for, never
        // taken as it stands.
        EXPECT_TRUE(waitUntil([&] { return processThreads() == threadsAtRest; }, 10000))
            << processThreads() << " threads where " << threadsAtRest << " ran before the attempts:" << threadNames();
    }
    EXPECT_TRUE(coordinator->isReconnecting());
    EXPECT_EQ(server.bodiesContaining("<loginRequest").size(), 4u);
    EXPECT_TRUE(events.filter("failed:").isEmpty());
}

// The login dialog's attempt: our port (the default one would not reach the
// fake server) and progress, and the end of the cycle; its outcome stays the
// dialog's.
TEST_F(LoginCoordinatorTest, AnAdoptedAttemptGetsOurSettingsAndEndsTheCycle)
{
    makeCoordinator(server.server.port());
    coordinator->startCycle();
    auto attempt = std::make_unique<QtCstaSessionThread>("agent", "secret", "127.0.0.1", false, &facade->client, mutex);
    login_test::OutcomeRecorder recorder(attempt.get());
    coordinator->adoptAttempt(attempt.get());
    EXPECT_FALSE(coordinator->isReconnecting());

    attempt->start();
    ASSERT_TRUE(login_test::waitForEnd(*attempt, recorder));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(recorder.outcome(), "success");
    EXPECT_EQ(events, QStringList{"progress"});
}

// With a step time-out far beyond the wait, only the forwarded error can end
// the attempt that waits for the login's answer.
TEST_F(LoginCoordinatorTest, ANetworkErrorFromAnotherThreadEndsTheRunningLogin)
{
    storeCredentials(false);
    login_test::Script script;
    script.loginAnswers = {std::nullopt};
    server.setScript(script);
    makeCoordinator(server.server.port(), 600000, 600s);
    coordinator->startLogin(LoginCoordinator::savedCredentials(), false);
    ASSERT_TRUE(waitUntil([this] { return !server.bodiesContaining("<loginRequest").empty(); }, 20000));

    std::thread connector([this] { coordinator->networkError("connection reset"); });
    connector.join();
    ASSERT_TRUE(waitForEvent("failed:")) << events.join("|").toStdString();
    EXPECT_TRUE(events.filter("loggedIn").isEmpty());
}

// The login binds the device the user saved; a binding the server never
// answers is only logged, and the login goes on.
TEST_F(LoginCoordinatorTest, TheLoginBindsTheSavedDeviceAndAnUnansweredBindingIsOnlyLogged)
{
    storeCredentials(false);
    const auto user = QSettings::UserScope;
    QtUtil::WriteSetting(user, SettingsKeys::BindType, "agentId");
    QtUtil::WriteSetting(user, SettingsKeys::BindValue, "4711");
    login_test::Script script;
    script.bindAnswer = std::nullopt;
    server.setScript(script);
    // The binding's wait ends at the answer time, well within the login's step.
    ConnectorOptions quick = fastConnectorOptions();
    quick.answerTimeout = 1s;
    facade = std::make_unique<login_test::ForwardingClient>(quick);
    AppLogRecorder log;
    makeCoordinator(server.server.port());
    coordinator->startLogin(LoginCoordinator::savedCredentials(), false);
    ASSERT_TRUE(waitForEvent("loggedIn")) << events.join("|").toStdString();

    const auto binds = server.bodiesContaining("<AssignDevice");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_NE(binds[0].find("<deviceID type=\"agentId\">4711</deviceID>"), std::string::npos) << binds[0];
    EXPECT_TRUE(log.contains("Error set agent due to=")) << "an unanswered binding is logged";
    EXPECT_TRUE(events.filter("failed:").isEmpty()) << events.join("|").toStdString();
}
