/*
 * Runs login attempts on their own thread against a scripted fake server on the loopback address
 * and compares the outcome signals, the request bodies and the state of the session mutex with
 * what each scenario expects. A test sets settings and script first, then builds the attempt,
 * connects a recorder, registers the attempt for network errors and starts it. Signals from the
 * attempt's thread reach the recorder only when the test's thread processes events, so the checks
 * follow waitForEnd or an explicit sendPostedEvents. Forwarding is cleared before an attempt is
 * deleted, because the facade keeps a plain pointer to it.
 */
#include "LoginTestSupport.h"

#include "protocol/connector/CstaClient.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/WinUtilities.h"

#include "support/AppLogRecorder.h"
#include "support/FastConnectorOptions.h"
#include "support/TestKdc.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace login_test;

namespace {

// The text between <name> and </name> of the first such element, or none.
std::optional<std::string> element(const std::string& body, const std::string& name)
{
    // The opening tag must match exactly, so an element that carries attributes is not found.
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    const size_t start = body.find(open);
    const size_t end = body.find(close);
    // A closing tag ahead of the opening one counts as none; the length computed below would
    // otherwise wrap around.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return std::nullopt;
    // For "<pwd> </pwd>" start is 0, the opening tag has 5 characters and end is 6, so one
    // character is taken: the blank.
    return body.substr(start + open.size(), end - start - open.size());
}

// The pwd text of each login request so far, in the order of arrival. The server keeps what it has
// already handed out, so calling this or bodiesContaining again loses nothing.
std::vector<std::string> passwordsSent(LoginServer& server)
{
    std::vector<std::string> passwords;
    // The placeholder keeps a request without a pwd element apart from one whose password is
    // empty.
    for (const auto& body : server.bodiesContaining("<loginRequest"))
        passwords.push_back(element(body, "pwd").value_or("<none>"));
    return passwords;
}

// One server, client facade and mutex for tests that run a single attempt at a time. Tests with a
// table of cases build their own set per case instead, so that no received body or connection
// carries over.
class SessionAttemptTest : public ::testing::Test
{
protected:
    // Left-over binding settings would change the binding request, which one test expects to be
    // without a device.
    void SetUp() override { clearSettings(); }
    void TearDown() override
    {
        // The network-error handler calls the attempt while holding the facade's lock. Once this
        // call returns, no handler is inside the attempt and none can reach it, so it can be
        // deleted.
        facade.forwardTo(nullptr);
        attempt.reset();
    }

    // Replaces the running attempt and its recorder with new ones and returns once the thread is
    // started, without waiting for a result. The recorder starts empty, so events of an earlier
    // attempt do not show up in later checks.
    QtCstaSessionThread& start(const QString& login, const QString& password, bool adAuth, const QString& port,
                               std::chrono::milliseconds stepTimeout = std::chrono::seconds(10))
    {
        // The assignment below deletes the previous attempt, which must no longer be the target of
        // network errors by then.
        facade.forwardTo(nullptr);
        attempt = std::make_unique<QtCstaSessionThread>(login, password, "127.0.0.1", adAuth, &facade.client, mutex);
        attempt->setPort(port);
        attempt->setStepTimeout(stepTimeout);
        // Connected and registered before the thread starts; a signal or network error from its
        // first moments would otherwise be missed.
        recorder = std::make_unique<OutcomeRecorder>(attempt.get());
        facade.forwardTo(attempt.get());
        attempt->start();
        return *attempt;
    }

    // Tries the lock without blocking and gives it straight back, so the answer holds for that
    // moment and the caller never ends up owning the mutex.
    bool mutexIsFree()
    {
        if (!mutex->tryLock())
            return false;
        mutex->unlock();
        return true;
    }

    AppLogRecorder log;
    // Declared before the facade and the attempt, so it is destroyed after them. The attempt holds
    // a plain pointer to the facade's client and has to go first.
    LoginServer server;
    ForwardingClient facade;
    // Shared with each attempt, which lets a test hold it to keep an attempt waiting.
    std::shared_ptr<SessionMutex> mutex = std::make_shared<SessionMutex>();
    std::unique_ptr<QtCstaSessionThread> attempt;
    std::unique_ptr<OutcomeRecorder> recorder;
};

} // namespace

// Digest first; after a refusal once more with the password as typed; never a third time.
TEST(SessionAttemptPasswords, EachModesBytesOnTheWire)
{
    const std::string digest = "5ee5B1HluIufM5RQsiaJInF/CgC=\n"; // base64(SHA-1("secret"))
    const struct
    {
        const char* name;
        // Taken from the front, one per login request. In the second case the digest gets the
        // refusal and the typed password the acceptance. A further request would find the queue
        // empty and stay unanswered, but would still show as an extra entry in the passwords.
        std::deque<std::optional<std::string>> answers;
        std::vector<std::string> passwords;
        // When both tries are refused, the text comes from the last refusal, "Wrong password", not
        // from the first.
        QString outcome;
    } cases[] = {
        {"digest accepted", {std::string(LoginAccepted)}, {digest}, "success"},
        {"digest refused, typed accepted",
         {loginRefused("Digest unknown"), std::string(LoginAccepted)},
         {digest, "secret"},
         "success"},
        {"both refused",
         {loginRefused("Digest unknown"), loginRefused("Wrong password")},
         {digest, "secret"},
         "loginFail:Wrong password"},
    };
    clearSettings();
    // The attempt turns these two settings into the device of the binding request: type
    // "Extension" and value 201, checked below.
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::BindType, "Extension");
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::BindValue, "201");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoginServer server;
        Script script;
        script.loginAnswers = c.answers;
        server.setScript(script);
        ForwardingClient facade;
        auto mutex = std::make_shared<SessionMutex>();
        QtCstaSessionThread attempt("alice", "secret", "127.0.0.1", false, &facade.client, mutex);
        attempt.setPort(server.port());
        OutcomeRecorder recorder(&attempt);
        facade.forwardTo(&attempt);
        attempt.start();
        ASSERT_TRUE(waitForEnd(attempt, recorder));
        facade.forwardTo(nullptr);

        // The whole list is compared, so a second outcome or a cancelled progress after a normal
        // end fails as well.
        EXPECT_EQ(recorder.events, QStringList({"progress:The login is in progress", c.outcome}));
        EXPECT_EQ(passwordsSent(server), c.passwords);
        const auto logins = server.bodiesContaining("<loginRequest");
        ASSERT_FALSE(logins.empty());
        for (const auto& body : logins) {
            EXPECT_EQ(element(body, "userName"), "alice");
            for (const char* attribute :
                 {"type=\"User\"", "platform=\"Desktop\"", "clientType=\"Desktop\"", "abNotify=\"false\"",
                  "loginCapab=\"Audio\"", "mediaCapab=\"Voicemail\"", "forced=\"false\""})
                EXPECT_NE(body.find(attribute), std::string::npos) << attribute << " in " << body;
        }
        const auto monitors = server.bodiesContaining("<MonitorStart");
        const auto binds = server.bodiesContaining("<AssignDevice");
        if (c.outcome == "success") {
            ASSERT_EQ(monitors.size(), 1u);
            // The device to monitor is the ext attribute of the login answer, 101 in
            // LoginAccepted, not the 201 from the settings.
            EXPECT_EQ(element(monitors[0], "deviceObject"), "101");
            EXPECT_EQ(element(monitors[0], "confEvents"), "true");
            ASSERT_EQ(binds.size(), 1u);
            EXPECT_NE(binds[0].find("<deviceID type=\"Extension\">201</deviceID>"), std::string::npos) << binds[0];
        } else {
            // A refused login must stop the sequence: neither later request may go out.
            EXPECT_TRUE(monitors.empty());
            EXPECT_TRUE(binds.empty());
        }
        // Succeeds only if the ended attempt has released the mutex; it is given back at once.
        EXPECT_TRUE(mutex->tryLock());
        mutex->unlock();
    }
}

// Single sign-on against a real KDC: the session's user name and " " plus the
// base64 of a token that the server side accepts for that user.
TEST_F(SessionAttemptTest, TokenLoginIsAcceptedByTheServerSide)
{
    TestKdc kdc;
    ASSERT_TRUE(kdc.start()) << kdc.error();

    // The typed name and password are decoys: the request must carry the session's user and a
    // token instead.
    start("typed-user", "typed-password", true, server.port());
    ASSERT_TRUE(waitForEnd(*attempt, *recorder));
    EXPECT_EQ(recorder->outcome(), "success");

    const auto logins = server.bodiesContaining("<loginRequest");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(element(logins[0], "userName"), QString::fromStdWString(WinUtil::GetSessionUserName()).toStdString());
    const std::string password = element(logins[0], "pwd").value_or("");
    // Guards the index below and demands something after the leading blank.
    ASSERT_GT(password.size(), 1u);
    ASSERT_EQ(password[0], ' ');
    // The encoder's line breaks stay in the text: 64 characters a line.
    const QStringList lines = QString::fromStdString(password.substr(1)).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The last line is left out, since it may be shorter than 64 characters.
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 64);
    // Blank and line breaks are removed before decoding, and the acceptor must then name the same
    // principal the KDC issued the ticket for.
    const QByteArray token = QByteArray::fromBase64(lines.join("").toLatin1());
    std::string error;
    EXPECT_EQ(TestKdc::acceptToken(token.toStdString(), &error), kdc.principal()) << error;
}

// With no ticket there is no token to append, so the password is the leading blank alone. The
// script holds a single refusal, and a retry as in the typed mode would add a second entry to the
// passwords sent.
TEST_F(SessionAttemptTest, TokenLoginWithoutTicketSendsABlank)
{
    TestKdc kdc;
    ASSERT_TRUE(kdc.start()) << kdc.error();
    kdc.destroyTickets();
    Script script;
    script.loginAnswers = {loginRefused("No ticket")};
    server.setScript(script);

    start("typed-user", "typed-password", true, server.port());
    ASSERT_TRUE(waitForEnd(*attempt, *recorder));
    EXPECT_EQ(recorder->outcome(), "loginFail:No ticket") << "no retry in single sign-on";
    EXPECT_EQ(passwordsSent(server), std::vector<std::string>({" "}));
}

// A server that stops answering at any step: the attempt ends at its
// deadline, stops its connection and frees the session mutex.
TEST(SessionAttemptDeadline, SilentServerEndsTheAttemptAtTheStepDeadline)
{
    // The empty braces in a script mean "no answer" and replace the accepting defaults. A silent
    // binding has no case here because it does not make the attempt fail.
    const struct
    {
        const char* name;
        bool answerHandshake;
        Script script;
        QString outcome;
    } cases[] = {
        {"handshake", false, Script(), "connectionFail"},
        {"login", true, Script{{std::nullopt}, {}, {}}, "loginFail:No error response provided"},
        {"monitor start", true, Script{{std::string(LoginAccepted)}, std::nullopt, {}}, "monitorStartFail:"},
    };
    clearSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer::Options options;
        options.answerHandshake = c.answerHandshake;
        LoginServer server(options);
        server.setScript(c.script);
        ForwardingClient facade;
        auto mutex = std::make_shared<SessionMutex>();
        QtCstaSessionThread attempt("alice", "secret", "127.0.0.1", false, &facade.client, mutex);
        attempt.setPort(server.port());
        // Short, but long enough for the answered steps before the silent one
        // on a loaded machine (a TLS handshake under the sanitizers).
        attempt.setStepTimeout(std::chrono::seconds(3));
        OutcomeRecorder recorder(&attempt);
        facade.forwardTo(&attempt);
        attempt.start();
        ASSERT_TRUE(waitForEnd(attempt, recorder));
        facade.forwardTo(nullptr);
        EXPECT_EQ(recorder.outcome(), c.outcome);
        // outcome() gives just the last one, so the count is needed to catch an earlier,
        // contradicting signal.
        EXPECT_EQ(recorder.outcomes(), 1);
        EXPECT_TRUE(recorder.events.first().startsWith("progress:")) << "the progress starts before the outcome";
        // The id is 0 as long as no connection was made, so this also proves that the attempt got
        // as far as connecting.
        const CstaClient::ConnectionId connection = facade.client.currentConnection();
        ASSERT_NE(connection, 0u);
        EXPECT_TRUE(facade.client.isConnectionStopped(connection)) << "the attempt stops its connection";
        EXPECT_TRUE(mutex->tryLock());
        mutex->unlock();
    }
}

// The connection drops while an answer is awaited: the attempt ends at once
// as a connection failure, long before its deadline, whichever step it was in.
TEST(SessionAttemptConnectionLost, EndsTheAttemptAtOnceAtEveryStep)
{
    const struct
    {
        const char* name;
        Script script;
        const char* lastRequest;
    } cases[] = {
        {"login", Script{{std::nullopt}, {}, {}}, "<loginRequest"},
        {"monitor start", Script{{std::string(LoginAccepted)}, std::nullopt, {}}, "<MonitorStart"},
        {"binding", Script{{std::string(LoginAccepted)}, std::string(MonitorAccepted), std::nullopt}, "<AssignDevice"},
    };
    clearSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoginServer server;
        server.setScript(c.script);
        ForwardingClient facade;
        auto mutex = std::make_shared<SessionMutex>();
        QtCstaSessionThread attempt("alice", "secret", "127.0.0.1", false, &facade.client, mutex);
        attempt.setPort(server.port());
        // Three times the 20 seconds waited below, so an attempt that ignores the lost connection
        // fails the wait.
        attempt.setStepTimeout(std::chrono::seconds(60));
        OutcomeRecorder recorder(&attempt);
        facade.forwardTo(&attempt);
        attempt.start();
        // Closing before this request has arrived would hit an earlier step than the one the case
        // names.
        ASSERT_TRUE(server.server.waitForFrameContaining(c.lastRequest));
        ASSERT_TRUE(server.server.closeClient());
        // Far inside the step deadline; a deadline would also give another outcome.
        ASSERT_TRUE(waitForEnd(attempt, recorder, std::chrono::seconds(20)));
        facade.forwardTo(nullptr);
        EXPECT_EQ(recorder.outcome(), "connectionFail");
        EXPECT_EQ(recorder.outcomes(), 1);
        EXPECT_TRUE(recorder.events.first().startsWith("progress:")) << "the progress starts before the outcome";
        EXPECT_TRUE(mutex->tryLock());
        mutex->unlock();
    }
}

TEST_F(SessionAttemptTest, PortThatDoesNotAnswerFailsBeforeAnyConnection)
{
    // A server is started just to get a port number and destroyed at the end of the block, which
    // leaves a port nobody listens on.
    QString closedPort;
    {
        FakeServer gone;
        closedPort = QString::number(gone.port());
    }
    start("alice", "secret", false, closedPort);
    ASSERT_TRUE(waitForEnd(*attempt, *recorder));
    EXPECT_EQ(recorder->events, QStringList({"connectionFail"})) << "no progress without a connect request";
    EXPECT_TRUE(log.contains("connection to VELK is not available 127.0.0.1 " + closedPort.toStdString()));
    EXPECT_EQ(facade.client.currentConnection(), 0u);
    EXPECT_TRUE(mutexIsFree());
}

// The text inside privateErrorCode has to reach both the signal and the log, and the attempt must
// end there without sending the binding request.
TEST_F(SessionAttemptTest, MonitorStartRefusedGivesItsTextAndNoBinding)
{
    Script script;
    script.monitorAnswer = "<CSTAErrorCode><privateErrorCode>Device busy</privateErrorCode></CSTAErrorCode>";
    server.setScript(script);
    start("alice", "secret", false, server.port());
    ASSERT_TRUE(waitForEnd(*attempt, *recorder));
    EXPECT_EQ(recorder->outcome(), "monitorStartFail:Device busy");
    EXPECT_TRUE(server.bodiesContaining("<AssignDevice").empty());
    EXPECT_TRUE(log.contains("monitorStart error: Device busy"));
}

// A refused or unanswered binding still counts as a working session.
TEST_F(SessionAttemptTest, RefusedBindingStillSucceeds)
{
    Script script;
    script.bindAnswer = "<CSTAErrorCode><privateErrorCode>No such agent</privateErrorCode></CSTAErrorCode>";
    server.setScript(script);
    start("alice", "secret", false, server.port());
    ASSERT_TRUE(waitForEnd(*attempt, *recorder));
    EXPECT_EQ(recorder->outcome(), "success");
    const auto binds = server.bodiesContaining("<AssignDevice");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].find("<deviceID"), std::string::npos) << "empty settings bind the current device";
}

// Attempts never overlap: one waits while another holds the session mutex,
// and that wait ends when the attempt is cancelled, as its deletion does.
TEST_F(SessionAttemptTest, WaitsForTheSessionMutexAndTheWaitCanBeCancelled)
{
    // Taken before the start, so the attempt cannot get past its wait for the mutex.
    mutex->lock();
    start("alice", "secret", false, server.port());
    facade.forwardTo(nullptr);
    // The test holds the mutex throughout: only the cancel can end this wait.
    attempt->cancel();
    // Gives false after 20 seconds if the thread is still running, so a cancel that does not wake
    // the wait fails here instead of hanging.
    ASSERT_TRUE(attempt->wait(20000)) << "the cancel ends the wait for the mutex";
    attempt.reset();
    // Delivers whatever the thread posted, even though the attempt is gone; without it an empty
    // list would prove nothing. No progress had begun, so no cancelled progress is expected
    // either.
    QCoreApplication::sendPostedEvents(recorder.get());
    EXPECT_TRUE(recorder->events.isEmpty());
    EXPECT_EQ(server.server.connectionCount(), 0);
    EXPECT_FALSE(mutexIsFree()) << "the cancelled attempt never took nor freed it";

    start("alice", "secret", false, server.port());
    // Makes sure the thread has really reached the mutex. The two checks below would otherwise
    // also pass while it had not yet run at all.
    ASSERT_TRUE(waitUntil([&] { return mutex->waitingCount() == 1; })) << "the attempt blocks on the mutex";
    EXPECT_FALSE(attempt->isFinished()) << "still waiting for the mutex";
    EXPECT_EQ(server.server.connectionCount(), 0);
    // Lets the same attempt go on, which shows that the wait ends in a normal login and not just
    // in a cancel.
    mutex->unlock();
    ASSERT_TRUE(waitForEnd(*attempt, *recorder));
    EXPECT_EQ(recorder->outcome(), "success");
}

// Deleting an attempt whose answer is still awaited ends it at once without
// an outcome, also in the binding, which waits inside the library; the
// connection it made is stopped, so no callback can follow, and the progress
// it started is reported ended.
TEST(SessionAttemptDelete, DeletingAnAttemptInFlightStopsItsConnection)
{
    // The two cases wait in different places: the login for a scripted answer that never comes,
    // the binding after login and monitor start were accepted.
    const struct
    {
        const char* name;
        Script script;
        const char* lastRequest;
    } cases[] = {
        {"login", Script{{std::nullopt}, {}, {}}, "<loginRequest"},
        {"binding", Script{{std::string(LoginAccepted)}, std::string(MonitorAccepted), std::nullopt}, "<AssignDevice"},
    };
    clearSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoginServer server;
        server.setScript(c.script);
        // Time-outs far beyond the test's own limit: only the cancel of the
        // deletion can end the waits, so the deletion returning proves it.
        ConnectorOptions options = fastConnectorOptions();
        // The client's own answer limit must be raised along with the step limit; if either stayed
        // short, it could end the wait in place of the cancel.
        options.answerTimeout = std::chrono::minutes(10);
        ForwardingClient facade(options);
        auto mutex = std::make_shared<SessionMutex>();
        auto attempt =
            std::make_unique<QtCstaSessionThread>("alice", "secret", "127.0.0.1", false, &facade.client, mutex);
        attempt->setPort(server.port());
        attempt->setStepTimeout(std::chrono::minutes(10));
        OutcomeRecorder recorder(attempt.get());
        facade.forwardTo(attempt.get());
        attempt->start();
        // The deletion has to meet an attempt that is already waiting for this answer.
        ASSERT_TRUE(server.server.waitForFrameContaining(c.lastRequest));
        facade.forwardTo(nullptr);
        attempt.reset();
        EXPECT_TRUE(server.server.waitForDisconnect());
        // The recorder outlives the attempt and still holds its queued signals, which no event
        // loop has delivered yet.
        QCoreApplication::sendPostedEvents(&recorder);
        EXPECT_EQ(recorder.events, QStringList({"progress:The login is in progress", "progress cancelled"}));
        EXPECT_TRUE(mutex->tryLock());
        mutex->unlock();
    }
}

// Calls the static check directly, with no attempt or client involved.
TEST(SessionAttemptProbe, ReachableOnlyWhenAConnectionReallySucceeds)
{
    // Stays alive through the loop so that its port keeps accepting, and while the second server
    // runs, so that the two ports differ.
    FakeServer open;
    QString closedPort;
    {
        FakeServer gone;
        closedPort = QString::number(gone.port());
    }
    const QString openPort = QString::number(open.port());
    const struct
    {
        const char* host;
        QString port;
        // Besides a closed port, false is expected for text that is not a whole number ("77x"),
        // for port 0 and for a host name that cannot be resolved, even with the open port.
        bool reachable;
    } cases[] = {
        {"127.0.0.1", openPort, true}, {"localhost", openPort, true}, {"127.0.0.1", closedPort, false},
        {"127.0.0.1", "77x", false},   {"127.0.0.1", "0", false},     {"no-such-host.invalid", openPort, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + ":" + c.port.toStdString());
        EXPECT_EQ(QtCstaSessionThread::isServerReachable(c.host, c.port), c.reachable);
    }
}
