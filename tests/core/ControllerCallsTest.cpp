#include "app/QtCallNotification.h"
#include "app/QtUiThread.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include "support/AppLogRecorder.h"
#include "support/FakeServer.h"
#include "support/RecordingLauncher.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <atomic>

namespace {

std::string fixture(const char* name)
{
    QFile file(QString(QUORVAN_TEST_DATA_DIR) + "/events/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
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

    FakeServer m_server;
    RecordingLauncher m_launcher;
    std::unique_ptr<QtUiThread> m_controller;
};

TEST_F(ControllerCallsTest, ARingingInboundCallStartsTheApplicationWithItsData)
{
    connectController();
    QSignalSpy delivered(m_controller.get(), &QtUiThread::deliveredSignal);
    ASSERT_TRUE(m_server.sendEvent(fixture("DeliveredEvent.xml")));
    ASSERT_TRUE(waitUntil([&] { return delivered.count() > 0; }, 10000));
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
    QSignalSpy delivered(m_controller.get(), &QtUiThread::deliveredSignal);
    ASSERT_TRUE(m_server.sendEvent(fixture("DeliveredEvent.xml")));
    ASSERT_TRUE(waitUntil([&] { return delivered.count() > 0; }, 10000));
    ASSERT_TRUE(waitUntil([this] { return m_controller->callWindow() != nullptr; }));
    QPointer<QtCallNotificationWindow> window = m_controller->callWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(m_launcher.launches.isEmpty());

    QSignalSpy cleared(m_controller.get(), &QtUiThread::clearedSignal);
    ASSERT_TRUE(m_server.sendEvent(fixture("ConnectionClearedEvent.xml")));
    ASSERT_TRUE(waitUntil([&] { return cleared.count() > 0; }, 10000));
    ASSERT_TRUE(waitUntil([&window] { return window.isNull(); }));
    EXPECT_EQ(m_controller->callWindow(), nullptr);
    EXPECT_TRUE(m_launcher.launches.isEmpty());
}

TEST_F(ControllerCallsTest, ALostConnectionEmptiesTheActiveLegs)
{
    connectController();
    QSignalSpy delivered(m_controller.get(), &QtUiThread::deliveredSignal);
    ASSERT_TRUE(m_server.sendEvent(fixture("DeliveredEvent.xml")));
    ASSERT_TRUE(waitUntil([&] { return delivered.count() > 0; }, 10000));
    EXPECT_EQ(m_controller->callLegs().activeLegCount(), 1);

    QSignalSpy lost(m_controller.get(), &QtUiThread::networkErrorSignal);
    ASSERT_TRUE(m_server.closeClient());
    ASSERT_TRUE(waitUntil([&] { return lost.count() > 0; }, 10000));
    EXPECT_EQ(m_controller->callLegs().activeLegCount(), 0);
}

// The events the controller keeps for itself: the agent roles and the
// server's error reports.
TEST_F(ControllerCallsTest, AgentRolesFollowTheirEventsAndErrorsAreSignalled)
{
    AppLogRecorder log;
    connectController();
    ASSERT_TRUE(m_server.sendEvent(fixture("AgentLoginChangeEvent.xml")));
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

    QSignalSpy errors(m_controller.get(), &QtUiThread::errorCodeSignal);
    ASSERT_TRUE(m_server.sendEvent("<CSTAErrorCode><operation>invalidDeviceID</operation></CSTAErrorCode>"));
    ASSERT_TRUE(waitUntil([&] { return errors.count() > 0; }));
    EXPECT_EQ(errors.front().front().toString(), "invalidDeviceID");
}

} // namespace
