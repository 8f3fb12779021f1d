#include "app/OrvaNotificationWindow.h"
#include "app/QtUiThread.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "tools/demo-server/DemoServer.h"
#include "ui/QtUserLogin.h"

#include "support/AppLogRecorder.h"
#include "support/FakeServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// The controller against the fake server, which answers as the demo server
// does; the callbacks count the tray's changes.
class ControllerLoginTest : public testing::Test
{
protected:
    ControllerLoginTest()
        : m_demo(demoOptions())
    {
        m_server.setResponder([this](const FakeServer::Frame& frame) { return m_demo.answer(frame.body); });
    }

    static DemoServer::Options demoOptions()
    {
        DemoServer::Options options;
        options.port = 0;
        options.firstCall = std::chrono::hours(1);
        return options;
    }

    void storeCredentials(bool autoLogin, bool autoReconnect)
    {
        const auto user = QSettings::UserScope;
        QtUtil::WriteSetting(user, SettingsKeys::VelkUrl, "127.0.0.1");
        QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "agent");
        QtUtil::WriteEncryptedSetting(user, SettingsKeys::VelkPassword, "secret", SettingsKeys::PasswordCipherKey);
        QtUtil::WriteBoolSetting(user, SettingsKeys::AutoLogin, autoLogin);
        QtUtil::WriteBoolSetting(user, SettingsKeys::AutoReconnect, autoReconnect);
    }

    void startController(int port)
    {
        QtUiThread::Options options;
        options.serverPort = QString::number(port);
        // Long enough for one attempt to finish: each tick replaces the last one.
        options.reconnectIntervalMs = 2000;
        options.connector.answerTimeout = 5s;
        options.connector.connectTimeout = 5s;
        m_controller = std::make_unique<QtUiThread>([this] { ++m_loggedIn; }, [this] { ++m_loggedOut; }, options,
                                                    [this](const QString&) { ++m_progress; });
    }

    void TearDown() override { m_controller.reset(); }

    DemoServer m_demo;
    FakeServer m_server;
    std::unique_ptr<QtUiThread> m_controller;
    int m_loggedIn = 0;
    int m_loggedOut = 0;
    int m_progress = 0;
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

TEST_F(ControllerLoginTest, AFailedAutomaticLoginShowsItsTextAndStaysLoggedOut)
{
    storeCredentials(true, true);
    // Nobody listens there any more.
    int closedPort = 0;
    {
        FakeServer gone;
        closedPort = gone.port();
    }
    startController(closedPort);
    ASSERT_TRUE(waitUntil([this] { return m_loggedOut > 0; }, 20000));
    EXPECT_FALSE(m_controller->isLoggedIn());
    ASSERT_NE(m_controller->alertWindow(), nullptr);
    EXPECT_EQ(m_controller->loginDialog(), nullptr);
    EXPECT_FALSE(m_controller->isReconnecting());
}

TEST_F(ControllerLoginTest, ALostConnectionReconnectsUntilTheServerTakesTheLoginAgain)
{
    storeCredentials(true, true);
    startController(m_server.port());
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));

    QSignalSpy lost(m_controller.get(), &QtUiThread::networkErrorSignal);
    ASSERT_TRUE(m_server.closeClient());
    ASSERT_TRUE(waitUntil([&] { return lost.count() > 0; }, 10000));
    ASSERT_TRUE(waitUntil([this] { return !m_controller->isLoggedIn(); }));
    EXPECT_TRUE(waitUntil([this] { return m_controller->isReconnecting(); }));
    EXPECT_NE(m_controller->alertWindow(), nullptr);

    // The next tick of the cycle logs in again and ends the cycle.
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    EXPECT_FALSE(m_controller->isReconnecting());
    EXPECT_GE(m_server.connectionCount(), 2);
}

TEST_F(ControllerLoginTest, LogoutEndsTheSessionWithoutReconnecting)
{
    storeCredentials(true, true);
    startController(m_server.port());
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));

    m_controller->logoutSlot();
    EXPECT_FALSE(m_controller->isLoggedIn());
    // The logout is queued and the connection stopped at once: whether the
    // request still went out is not promised.
    EXPECT_TRUE(m_server.waitForDisconnect());
    // A deliberate stop raises no network error, so no cycle starts.
    QTest::qWait(2500);
    EXPECT_FALSE(m_controller->isReconnecting());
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
