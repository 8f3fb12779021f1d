#include "app/QtUiThread.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "ui/QtCallNotification.h"

#include "login/LoginTestSupport.h"
#include "support/AppLogRecorder.h"
#include "support/FakeServer.h"
#include "support/FixtureFile.h"
#include "support/RecordingLauncher.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Records each start and writes it into the program log, where its order
// against the controller's and the library's lines shows.
class LoggingLauncher : public RecordingLauncher
{
public:
    Result startProgram(const QString& program, const QStringList& arguments) override
    {
        APP_LOG << "test launcher; started " << program.toStdString();
        return RecordingLauncher::startProgram(program, arguments);
    }
};

// Counts one of the controller's signals as it reaches this (the GUI) thread:
// queued, so the count is never touched by the thread that emits.
class Arrivals : public QObject
{
public:
    template <typename Signal> Arrivals(QtUiThread* controller, Signal signal)
    {
        connect(
            controller, signal, this, [this] { ++count; }, Qt::QueuedConnection);
    }
    int count = 0;
};

size_t indexOf(const std::vector<std::string>& lines, const std::string& fragment)
{
    return static_cast<size_t>(
        std::find_if(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(fragment) != std::string::npos; }) -
        lines.begin());
}

// A controller connected to the fake server, with a launcher that records.
class ControllerCallsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        using QtUtil::WriteBoolSetting;
        const auto user = QSettings::UserScope;
        WriteBoolSetting(user, SettingsKeys::Inbound, false);
        WriteBoolSetting(user, SettingsKeys::OnAppearance, true);
        WriteBoolSetting(user, SettingsKeys::EnabledLD, false);
        QtUtil::WriteIntSetting(user, SettingsKeys::AppUsed, 1);
        QtUtil::WriteSetting(user, SettingsKeys::AppPathSetting, "/opt/crm/bin/crm");
        QtUtil::WriteSetting(user, SettingsKeys::CmdLineSetting, "--number %CallerNumber% --id %GlobalCallId%");
    }

    void connectController()
    {
        QtUiThread::Options options;
        options.beginLogin = false;
        options.launcher = &m_launcher;
        m_controller = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
        std::atomic<int> code{-1};
        ASSERT_EQ(
            m_controller->client()->CstaAsyncConnect(
                m_server.address().c_str(), true, [&code](_AsyncResponseParams& result) { code = result.code; }, false),
            0);
        ASSERT_TRUE(m_server.waitForClient());
        ASSERT_TRUE(waitUntil([&code] { return code.load() == 0; }));
    }

    void TearDown() override { m_controller.reset(); }

    LoggingLauncher m_launcher;
    FakeServer m_server;
    std::unique_ptr<QtUiThread> m_controller;
};

TEST_F(ControllerCallsTest, ARingingInboundCallStartsTheApplicationWithItsData)
{
    connectController();
    Arrivals delivered(m_controller.get(), &QtUiThread::deliveredSignal);
    ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(waitUntil([&] { return delivered.count > 0; }, 10000));
    ASSERT_TRUE(waitUntil([this] { return m_launcher.launches.size() == 1; }));
    const RecordingLauncher::Launch& launch = m_launcher.launches.front();
    EXPECT_TRUE(launch.isProgram);
    EXPECT_EQ(launch.program, "/opt/crm/bin/crm");
    ASSERT_EQ(launch.arguments.size(), 4) << launch.arguments.join('|').toStdString();
    EXPECT_EQ(launch.arguments[0], "--number");
    EXPECT_EQ(launch.arguments[1], "+4930123456");
    EXPECT_EQ(launch.arguments[2], "--id");
    EXPECT_FALSE(launch.arguments[3].isEmpty());
}

TEST_F(ControllerCallsTest, WithPromptThePopUpWaitsAndGoesWhenItsCallClears)
{
    QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::Prompt, true);
    connectController();
    Arrivals delivered(m_controller.get(), &QtUiThread::deliveredSignal);
    ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(waitUntil([&] { return delivered.count > 0; }, 10000));
    ASSERT_TRUE(waitUntil([this] { return m_controller->callWindow() != nullptr; }));
    QPointer<QtCallNotificationWindow> window = m_controller->callWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(m_launcher.launches.isEmpty());

    Arrivals cleared(m_controller.get(), &QtUiThread::clearedSignal);
    ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/ConnectionClearedEvent.xml")));
    ASSERT_TRUE(waitUntil([&] { return cleared.count > 0; }, 10000));
    ASSERT_TRUE(waitUntil([&window] { return window.isNull(); }));
    EXPECT_EQ(m_controller->callWindow(), nullptr);
    EXPECT_TRUE(m_launcher.launches.isEmpty());
}

TEST_F(ControllerCallsTest, ALostConnectionEmptiesTheActiveLegs)
{
    connectController();
    Arrivals delivered(m_controller.get(), &QtUiThread::deliveredSignal);
    ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(waitUntil([&] { return delivered.count > 0; }, 10000));
    EXPECT_EQ(m_controller->callLegs().activeLegCount(), 1);

    Arrivals lost(m_controller.get(), &QtUiThread::networkErrorSignal);
    ASSERT_TRUE(m_server.closeClient());
    ASSERT_TRUE(waitUntil([&] { return lost.count > 0; }, 10000));
    EXPECT_EQ(m_controller->callLegs().activeLegCount(), 0);
}

// The events the controller keeps for itself: the agent roles and the
// server's error reports.
TEST_F(ControllerCallsTest, AgentRolesFollowTheirEventsAndErrorsAreSignalled)
{
    AppLogRecorder log;
    connectController();
    ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/AgentLoginChangeEvent.xml")));
    ASSERT_TRUE(waitUntil([this] { return !m_controller->agentRoles().empty(); }));
    const size_t roles = m_controller->agentRoles().size();

    ASSERT_TRUE(m_server.sendEvent("<AgentAddEvent><roleId>r9</roleId><roleName>Empfang</roleName></AgentAddEvent>"));
    ASSERT_TRUE(waitUntil([&] { return m_controller->agentRoles().size() == roles + 1; }));
    EXPECT_EQ(m_controller->agentRoles().back().roleId, "r9");

    ASSERT_TRUE(m_server.sendEvent("<AgentDeleteEvent><roleId>r9</roleId></AgentDeleteEvent>"));
    ASSERT_TRUE(waitUntil([&] { return m_controller->agentRoles().size() == roles; }));
    ASSERT_TRUE(m_server.sendEvent("<AgentDeleteEvent><roleId>nobody</roleId></AgentDeleteEvent>"));
    ASSERT_TRUE(waitUntil([&] { return log.contains("unable to find role for id=nobody"); }));
    EXPECT_EQ(m_controller->agentRoles().size(), roles);

    QObject receiver;
    QStringList errors;
    QObject::connect(
        m_controller.get(), &QtUiThread::errorCodeSignal, &receiver, [&errors](const QString& text) { errors << text; },
        Qt::QueuedConnection);
    ASSERT_TRUE(m_server.sendEvent("<CSTAErrorCode><operation>invalidDeviceID</operation></CSTAErrorCode>"));
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.front(), "invalidDeviceID");
}

// After the login the device is bound before any event is handled: a call
// that rings while the binding's answer is held back is handled, and its
// start action launched, only once the binding has ended (here at the
// library's answer time, as the server never answers it).
TEST_F(ControllerCallsTest, ACallRingingWhileTheDeviceIsBeingBoundWaitsForTheBinding)
{
    AppLogRecorder log;
    login_test::LoginServer server;
    login_test::Script script;
    script.bindAnswer = std::nullopt;
    server.setScript(script);
    QtUiThread::Options options;
    options.beginLogin = false;
    options.launcher = &m_launcher;
    options.serverPort = server.port();
    // Also each login step's limit: long enough for a loaded machine.
    options.connector.answerTimeout = 5s;
    m_controller = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
    m_controller->silentLoginSlot("agent", "secret", "127.0.0.1", false);

    ASSERT_TRUE(server.server.waitForFrameContaining("<AssignDevice"));
    ASSERT_TRUE(server.server.sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(waitUntil([this] { return m_launcher.launches.size() == 1; }, 20000));
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));
    m_controller.reset();

    const std::vector<std::string> lines = log.messages();
    const size_t bindingEnded = indexOf(lines, "Error set agent due to=");
    const size_t launched = indexOf(lines, "test launcher; started /opt/crm/bin/crm");
    ASSERT_LT(bindingEnded, lines.size());
    ASSERT_LT(launched, lines.size());
    EXPECT_LT(bindingEnded, launched);
}

} // namespace
