#include "app/core/ConfigReader.h"
#include "app/QtUiThread.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "tools/demo-server/DemoServer.h"
#include "ui/OrvaNotificationWindow.h"
#include "ui/QtUserLogin.h"

#include "login/LoginTestSupport.h"
#include "support/AppLogRecorder.h"
#include "support/FakeServer.h"
#include "support/FixtureFile.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough that the cycle never ticks while a test looks at it waiting.
constexpr int IdleCycleMs = 600000;

// A port on which nobody listens any more.
int closedPort()
{
    FakeServer gone;
    return gone.port();
}

// The controller against the fake server, which answers as the demo server
// does and counts the logins it is sent; the callbacks count the tray's changes.
class ControllerLoginTest : public testing::Test
{
protected:
    ControllerLoginTest()
        : m_demo(demoOptions())
    {
        m_server.setResponder([this](const FakeServer::Frame& frame) {
            if (frame.body.find("<loginRequest") != std::string::npos)
                ++m_logins;
            return m_demo.answer(frame.body);
        });
    }

    static DemoServer::Options demoOptions()
    {
        DemoServer::Options options;
        options.port = 0;
        options.firstCall = std::chrono::hours(1);
        return options;
    }

    static void storeCredentials(bool autoLogin, bool autoReconnect)
    {
        const auto user = QSettings::UserScope;
        QtUtil::WriteSetting(user, SettingsKeys::VelkUrl, "127.0.0.1");
        QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "agent");
        QtUtil::WriteEncryptedSetting(user, SettingsKeys::VelkPassword, "secret", SettingsKeys::PasswordCipherKey);
        QtUtil::WriteBoolSetting(user, SettingsKeys::AutoLogin, autoLogin);
        QtUtil::WriteBoolSetting(user, SettingsKeys::AutoReconnect, autoReconnect);
    }

    // reconnectMs: long enough for one attempt to finish, as each tick replaces the last one.
    void startController(int port, int reconnectMs = 2000, const ControlLocks* locks = nullptr,
                         StoreLimits errorReports = QtUiThread::Options().errorReports)
    {
        QtUiThread::Options options;
        options.errorReports = errorReports;
        options.controlLocks = locks;
        options.serverPort = QString::number(port);
        options.reconnectIntervalMs = reconnectMs;
        options.connector.answerTimeout = m_answerTimeout;
        options.connector.connectTimeout = 5s;
        m_controller = std::make_unique<QtUiThread>([this] { ++m_loggedIn; }, [this] { ++m_loggedOut; }, options,
                                                    [this](const QString&) { ++m_progress; });
    }

    // Ends the controller: every thread it started is joined once this returns.
    void stopController() { m_controller.reset(); }

    void TearDown() override { stopController(); }

    // The server answers everything but the agent state, which the test
    // answers itself (by the request's invoke id) or never.
    void withholdAgentState()
    {
        m_server.setResponder([this](const FakeServer::Frame& frame) -> std::optional<std::string> {
            if (frame.body.find("<GetAgentState") != std::string::npos)
                return std::nullopt;
            return m_demo.answer(frame.body);
        });
    }

    // Role extensions, to tell the event's roles from the answer's.
    std::vector<std::string> roleExtensions() const
    {
        std::vector<std::string> extensions;
        for (const AgentRoleEntry& role : m_controller->agentRoles())
            extensions.push_back(role.roleExt);
        return extensions;
    }

    std::chrono::milliseconds m_answerTimeout = 5s;
    // Written by the controller on the GUI thread, and by the server's thread.
    int m_loggedIn = 0;
    int m_loggedOut = 0;
    int m_progress = 0;
    std::atomic<int> m_logins{0};
    DemoServer m_demo;
    FakeServer m_server;
    std::unique_ptr<QtUiThread> m_controller;
};

TEST_F(ControllerLoginTest, AutomaticLoginWithStoredCredentialsLogsInAndSetsThePresence)
{
    storeCredentials(true, false);
    startController(m_server.port());
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    EXPECT_EQ(m_loggedIn, 1);
    EXPECT_EQ(m_progress, 1);
    EXPECT_EQ(m_controller->loginDialog(), nullptr);
    const auto presence = m_server.waitForFrameContaining("NotAvaliable");
    ASSERT_TRUE(presence);
    EXPECT_NE(presence->body.find("type=\"auto\""), std::string::npos) << presence->body;
}

// A server that floods error reports while the GUI thread is busy: the
// reports waiting for it stay within their bound (shortened here; the
// program's is 1,000 reports and 16 MiB), with one line; then the pop-up
// shows what waited and the next report as usual.
TEST_F(ControllerLoginTest, ErrorReportsWaitingForTheGuiThreadAreBounded)
{
    storeCredentials(true, false);
    // The marking call below starts nothing.
    QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::Inbound, true);
    const StoreLimits limits{10, 64u << 10};
    startController(m_server.port(), IdleCycleMs, nullptr, limits);
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));

    AppLogRecorder log;
    // A call after the reports marks when the dispatch thread is through
    // them; this thread waits for it without running its event loop.
    std::mutex mutex;
    std::condition_variable signalled;
    bool marked = false;
    QObject receiver;
    QObject::connect(
        m_controller.get(), &QtUiThread::deliveredSignal, &receiver,
        [&](const CallEventData&) {
            std::lock_guard<std::mutex> lock(mutex);
            marked = true;
            signalled.notify_all();
        },
        Qt::DirectConnection);
    const int flood = int(limits.entries) * 10;
    for (int i = 0; i < flood; ++i)
        ASSERT_TRUE(m_server.sendEvent("<CSTAErrorCode><operation>error " + std::to_string(i) +
                                       "</operation></CSTAErrorCode>"));
    ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(signalled.wait_for(lock, 30s, [&] { return marked; }));
    }
    const PendingGuiEvents& pending = m_controller->pendingErrorReports();
    EXPECT_EQ(pending.pending(), limits.entries);
    EXPECT_EQ(log.count("PendingGuiEvents::admit; 10 error reports of "), 1u);
    EXPECT_EQ(log.count("the error error 10 is dropped"), 1u);
    EXPECT_EQ(log.count("is dropped"), 1u);

    const auto shown = [this]() -> QString {
        const Orva::OrvaNotificationWindow* window = m_controller->alertWindow();
        const QTextBrowser* browser = window ? window->findChild<QTextBrowser*>() : nullptr;
        return browser ? browser->toPlainText() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return pending.pending() == 0 && shown() == "error 9"; }));
    ASSERT_TRUE(m_server.sendEvent("<CSTAErrorCode><operation>after</operation></CSTAErrorCode>"));
    ASSERT_TRUE(waitUntil([&] { return shown() == "after"; }));
}

// A server that never answers the agent state asked after the login, with
// the library's own answer time: the controller is logged in and the tray
// told at once, the presence goes out, the GUI thread goes on serving while
// the answer is awaited, and the controller ends without waiting for it.
TEST_F(ControllerLoginTest, AnAgentStateNeverAnsweredHoldsNeitherTheTrayNorTheExit)
{
    withholdAgentState();
    m_answerTimeout = 60s;
    storeCredentials(true, false);
    startController(m_server.port(), IdleCycleMs);
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    EXPECT_EQ(m_loggedIn, 1);
    bool asked = false;
    bool presence = false;
    while (!(asked && presence)) {
        const auto frame = m_server.waitForFrame();
        ASSERT_TRUE(frame) << "agent state asked: " << asked << ", presence sent: " << presence;
        asked = asked || frame->body.find("<GetAgentState") != std::string::npos;
        presence = presence || frame->body.find("NotAvaliable") != std::string::npos;
    }
    EXPECT_TRUE(m_controller->isAskingAgentState());

    bool served = false;
    QMetaObject::invokeMethod(
        m_controller.get(), [&served] { served = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&served] { return served; }));
    EXPECT_TRUE(m_controller->isAskingAgentState());
    EXPECT_TRUE(m_controller->agentRoles().empty());

    const auto stopping = std::chrono::steady_clock::now();
    stopController();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 30s) << "the end waited for the answer";
}

// The answer, whenever it comes, replaces the roles the events gave since
// the login: with its own, or with none when it has none or is an error.
TEST_F(ControllerLoginTest, TheAgentStateAnswerReplacesTheRolesWhenItComes)
{
    withholdAgentState();
    storeCredentials(true, false);
    const struct
    {
        const char* name;
        std::string answer;
        std::vector<std::string> extensions;
    } cases[] = {
        {"roles", fixtureFile("requests/agent_state.xml"), {"701", ""}},
        {"no roles",
         "<GetAgentStateResponse><readyState>true</readyState><presence>Available</presence>"
         "<agentStateList rowCount=\"0\"/></GetAgentStateResponse>",
         {}},
        {"an error", "<CSTAErrorCode><operation>invalidDeviceID</operation></CSTAErrorCode>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startController(m_server.port(), IdleCycleMs);
        ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
        const auto request = m_server.waitForFrameContaining("<GetAgentState");
        ASSERT_TRUE(request);
        ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/AgentLoginChangeEvent.xml")));
        ASSERT_TRUE(waitUntil([this] { return roleExtensions() == std::vector<std::string>{"600", "601"}; }));

        ASSERT_TRUE(m_server.sendFrame(request->invokeId, c.answer));
        ASSERT_TRUE(waitUntil([this] { return !m_controller->isAskingAgentState(); }));
        EXPECT_EQ(roleExtensions(), c.extensions);
        stopController();
    }
}

// An answer still awaited at a logout changes nothing after it (logout keeps
// the roles); the next login's answer counts.
TEST_F(ControllerLoginTest, AnAgentStateAwaitedAtLogoutChangesNothingAfterIt)
{
    withholdAgentState();
    storeCredentials(true, false);
    startController(m_server.port(), IdleCycleMs);
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    ASSERT_TRUE(m_server.waitForFrameContaining("<GetAgentState"));
    ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/AgentLoginChangeEvent.xml")));
    ASSERT_TRUE(waitUntil([this] { return roleExtensions().size() == 2; }));

    m_controller->logoutSlot();
    ASSERT_TRUE(waitUntil([this] { return !m_controller->isAskingAgentState(); }));
    EXPECT_EQ(roleExtensions(), (std::vector<std::string>{"600", "601"}));

    m_controller->silentLoginSlot("agent", "secret", "127.0.0.1", false);
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    const auto request = m_server.waitForFrameContaining("<GetAgentState");
    ASSERT_TRUE(request);
    ASSERT_TRUE(m_server.sendFrame(request->invokeId, fixtureFile("requests/agent_state.xml")));
    ASSERT_TRUE(waitUntil([this] { return !m_controller->isAskingAgentState(); }));
    EXPECT_EQ(roleExtensions(), (std::vector<std::string>{"701", ""}));
}

TEST_F(ControllerLoginTest, AnEmptyStoreOpensTheLoginDialog)
{
    startController(m_server.port());
    ASSERT_NE(m_controller->loginDialog(), nullptr);
    EXPECT_TRUE(m_controller->loginDialog()->isVisible());
    // Tray Login while it is open and unfinished changes nothing.
    QtUserLogin* dialog = m_controller->loginDialog();
    m_controller->loginSlot();
    EXPECT_EQ(m_controller->loginDialog(), dialog);
}

TEST_F(ControllerLoginTest, TheLoginDialogTakesItsLocksFromTheConfiguration)
{
    ConfigReader reader(QStringLiteral("/unused"));
    ASSERT_TRUE(reader.loadContent("<configuration><credentials>"
                                   "<velkUrl objectName=\"editVelkUrl\" enabled=\"No\">127.0.0.1</velkUrl>"
                                   "<auth objectName=\"checkAd\" enabled=\"Yes\">No</auth>"
                                   "</credentials></configuration>"));
    startController(m_server.port(), 2000, &reader);
    QtUserLogin* dialog = m_controller->loginDialog();
    ASSERT_NE(dialog, nullptr);
    const QLineEdit* address = dialog->findChild<QLineEdit*>("editVelkUrl");
    const QCheckBox* windowsCredentials = dialog->findChild<QCheckBox*>("checkAd");
    ASSERT_NE(address, nullptr);
    ASSERT_NE(windowsCredentials, nullptr);
    EXPECT_FALSE(address->isEnabled());
    EXPECT_TRUE(windowsCredentials->isEnabled());
}

// The automatic login at start that cannot reach the server is tried again
// by the cycle when the user asked for it; refused credentials are not.
TEST_F(ControllerLoginTest, AFailedAutomaticLoginStartsTheCycleOnlyWhenTheServerWasNotReached)
{
    login_test::LoginServer refusing;
    login_test::Script refusals;
    refusals.loginAnswers = {login_test::loginRefused("Digest unknown"), login_test::loginRefused("Wrong password")};
    refusing.setScript(refusals);
    const int unreachable = closedPort();
    const struct
    {
        const char* name;
        int port;
        bool autoReconnect;
        bool cycle;
    } cases[] = {
        {"server not reached, AutoReconnect", unreachable, true, true},
        {"server not reached, no AutoReconnect", unreachable, false, false},
        {"credentials refused, AutoReconnect", refusing.server.port(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_loggedOut = 0;
        storeCredentials(true, c.autoReconnect);
        startController(c.port, IdleCycleMs);
        ASSERT_TRUE(waitUntil([this] { return m_loggedOut > 0; }, 20000));
        // The failure's slots have all run.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(m_controller->isLoggedIn());
        EXPECT_NE(m_controller->alertWindow(), nullptr) << "the pop-up shows the failure in every case";
        EXPECT_EQ(m_controller->loginDialog(), nullptr);
        EXPECT_EQ(m_controller->isReconnecting(), c.cycle);
        stopController();
    }
}

TEST_F(ControllerLoginTest, AnAutomaticLoginBeforeTheServerIsUpLogsInOnceItIs)
{
    storeCredentials(true, true);
    const int port = closedPort();
    // Each tick replaces the attempt before it: leave one time to log in on a loaded machine.
    startController(port, 3000);
    ASSERT_TRUE(waitUntil([this] { return m_controller->isReconnecting(); }, 20000));
    EXPECT_FALSE(m_controller->isLoggedIn());

    // The network comes up: the server answers on the same port.
    FakeServer::Options options;
    options.port = port;
    FakeServer late(options);
    ASSERT_TRUE(late.isListening());
    late.setResponder([this](const FakeServer::Frame& frame) { return m_demo.answer(frame.body); });
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    EXPECT_FALSE(m_controller->isReconnecting());
    EXPECT_EQ(m_loggedIn, 1);
    stopController();
}

TEST_F(ControllerLoginTest, ALostConnectionReconnectsUntilTheServerTakesTheLoginAgain)
{
    storeCredentials(true, true);
    startController(m_server.port());
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));

    ASSERT_TRUE(m_server.closeClient());
    ASSERT_TRUE(waitUntil([this] { return !m_controller->isLoggedIn(); }));
    EXPECT_TRUE(waitUntil([this] { return m_controller->isReconnecting(); }));
    EXPECT_TRUE(waitUntil([this] { return m_controller->alertWindow() != nullptr; }));

    // The next tick of the cycle logs in again and ends the cycle.
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    EXPECT_FALSE(m_controller->isReconnecting());
    EXPECT_GE(m_server.connectionCount(), 2);
}

TEST_F(ControllerLoginTest, LogoutWhileTheCycleWaitsEndsItAndNoAttemptFollows)
{
    storeCredentials(true, true);
    startController(m_server.port(), IdleCycleMs);
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    ASSERT_TRUE(m_server.closeClient());
    ASSERT_TRUE(waitUntil([this] { return m_controller->isReconnecting(); }));

    m_controller->logoutSlot();
    EXPECT_FALSE(m_controller->isLoggedIn());
    EXPECT_FALSE(m_controller->isReconnecting());
    // A deliberate stop raises no network error that could start the cycle again.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(m_controller->isReconnecting());

    stopController();
    EXPECT_EQ(m_logins.load(), 1);
    EXPECT_EQ(m_server.connectionCount(), 1);
}

TEST_F(ControllerLoginTest, ADialogLoginWhileTheCycleWaitsEndsItAndNoAttemptFollows)
{
    storeCredentials(false, true);
    startController(m_server.port(), IdleCycleMs);
    QtUserLogin* dialog = m_controller->loginDialog();
    ASSERT_NE(dialog, nullptr);
    m_controller->startCheckConnectionSlot();
    ASSERT_TRUE(m_controller->isReconnecting());

    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    EXPECT_FALSE(m_controller->isReconnecting());

    stopController();
    EXPECT_EQ(m_logins.load(), 1);
    EXPECT_EQ(m_server.connectionCount(), 1);
}

TEST_F(ControllerLoginTest, SuspendAndResumeAreLogged)
{
    AppLogRecorder log;
    startController(m_server.port());
    m_controller->suspend();
    m_controller->resume();
    EXPECT_TRUE(log.contains("QtUiThread::suspend; system suspended"));
    EXPECT_TRUE(log.contains("QtUiThread::resume; system resumed from sleep/hibernate"));
}

} // namespace
