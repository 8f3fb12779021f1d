#include "app/core/LyncLink.h"
#include "app/core/PluginManager.h"
#include "app/QtUiThread.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "Shared/Util/QtUtilities.h"
#include "tools/demo-server/DemoServer.h"
#include "ui/QtPhones.h"

#include "core/ErrorReportMarkers.h"
#include "core/ProgramProcess.h"
#include "fakeplugin/FakeLyncPluginControl.h"
#include "lync/LyncTestSupport.h"
#include "platform/DynamicLibrary.h"
#include "Shared/Util/SettingsKeys.h"
#include "support/AppLogRecorder.h"
#include "support/DefaultPresenceMappings.h"
#include "support/FakeServer.h"
#include "support/FileContents.h"
#include "support/FixtureFile.h"
#include "support/RecordingLauncher.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#if defined(QUORVAN_PROGRAM_PATH) && defined(FAKE_LYNC_PLUGIN_PATH)

namespace {

// The running copy: a controller with the fake chat-client plug-in, connected
// to the fake server. Calls are requested by starting the real program as a
// second copy, as the chat client does.
class ControllerLyncTest : public testing::Test
{
protected:
    ControllerLyncTest()
        : m_demo(demoOptions())
    {
        m_server.setResponder([this](const FakeServer::Frame& frame) { return m_demo.answer(frame.body); });
        QScopedPointer<QSettings> settings(QtUtil::CreateSettings(QSettings::UserScope));
        settings->setValue("Plugins/lync/Id", "1");
        settings->setValue("Plugins/lync/Path", FAKE_LYNC_PLUGIN_PATH);
    }

    static DemoServer::Options demoOptions()
    {
        DemoServer::Options options;
        options.port = 0;
        options.firstCall = std::chrono::hours(1);
        return options;
    }

    void SetUp() override
    {
        m_plugins = std::make_unique<PluginManager>();
        ASSERT_TRUE(m_plugins->isPluginLoaded(1));
        QtUiThread::Options options;
        options.beginLogin = false;
        options.plugins = m_plugins.get();
        options.launcher = &m_launcher;
        m_controller = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
        std::atomic<int> code{-1};
        m_controller->client()->CstaAsyncConnect(
            m_server.address().c_str(), true, [&code](_AsyncResponseParams& result) { code = result.code; }, false);
        ASSERT_TRUE(waitUntil([&code] { return code.load() == 0; }));
        // The queued set-up of the link has run once the listener is up.
        ASSERT_TRUE(waitUntil([this] { return m_controller->lyncLink()->isListening(); }));
    }

    void TearDown() override
    {
        m_controller.reset();
        m_plugins.reset();
    }

    // Starts the program as the chat client would, for contact.
    void requestCall(const QString& contact)
    {
        runSecondCopy({"/call", "Contacts=<" + contact + ">,<sip:other@example.com>"});
    }

    static void runSecondCopy(const QStringList& arguments)
    {
        const auto process = ProgramProcess::start(arguments, QProcess::SeparateChannels);
        QProcess& second = *process;
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
    }

    // The second copy's own log.
    static QString handoverLogText()
    {
        return QString::fromUtf8(
            fileContents(QDir(qEnvironmentVariable("XDG_DATA_HOME"))
                             .filePath("Quorvan/Quorvan Tavo Zavudidiredo/VelkTavoZavudidiredo-handover.log")));
    }

    RecordingLauncher m_launcher;
    DemoServer m_demo;
    FakeServer m_server;
    std::unique_ptr<PluginManager> m_plugins;
    std::unique_ptr<QtUiThread> m_controller;
};

TEST_F(ControllerLyncTest, AContactWithOneNumberIsDialledAtOnce)
{
    requestCall("sip:alice@example.com");
    std::optional<FakeServer::Frame> call;
    ASSERT_TRUE(waitUntil(
        [&] { return (call = m_server.waitForFrameContaining("MakeCall", std::chrono::milliseconds(10))).has_value(); },
        20000));
    EXPECT_NE(call->body.find("+4930123456"), std::string::npos) << call->body;
    EXPECT_EQ(m_controller->phonesDialog(), nullptr);
}

TEST_F(ControllerLyncTest, AContactWithSeveralNumbersLetsTheUserChoose)
{
    requestCall("sip:bob@example.com");
    ASSERT_TRUE(waitUntil([this] { return m_controller->phonesDialog() != nullptr; }, 20000));
    QtPhones* phones = m_controller->phonesDialog();
    EXPECT_TRUE(phones->isVisible());
    QAbstractButton* mobile = nullptr;
    for (QAbstractButton* button : phones->findChildren<QAbstractButton*>())
        if (button->text().contains("+491701234567"))
            mobile = button;
    ASSERT_NE(mobile, nullptr);
    mobile->click();
    auto* call = phones->findChild<QAbstractButton*>("btnCall");
    ASSERT_NE(call, nullptr);
    call->click();
    std::optional<FakeServer::Frame> request;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (request = m_server.waitForFrameContaining("MakeCall", std::chrono::milliseconds(10))).has_value();
        },
        20000));
    EXPECT_NE(request->body.find("+491701234567"), std::string::npos) << request->body;
}

TEST_F(ControllerLyncTest, PresencePassesBothWaysThroughTheMapping)
{
    const auto* module = m_plugins->getPluginModule(1);
    ASSERT_NE(module, nullptr);
    auto lastPresence = reinterpret_cast<FakeLyncLastPresenceFn>(module->symbol(FAKE_LYNC_LAST_PRESENCE));
    auto userSets = reinterpret_cast<FakeLyncUserSetsPresenceFn>(module->symbol(FAKE_LYNC_USER_SETS_PRESENCE));
    ASSERT_TRUE(lastPresence && userSets);
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::PresenceVelktoLync, "6500|Busy|0=Busy;");
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::PresenceLyncToVelk, "3000|Available|0=Available;");

    // The phone system reports the user busy: the chat client follows.
    ASSERT_TRUE(m_server.sendEvent("<presence from=\"0\" status=\"Busy\"/>"));
    int32_t id = 0, type = 0, deny = 0;
    char name[64] = {};
    ASSERT_TRUE(waitUntil([&] { return lastPresence(&id, &type, &deny, name, sizeof name) > 0; }));
    EXPECT_EQ(id, 6500);

    // The user becomes available in the chat client: the server is told.
    ASSERT_EQ(userSets(m_controller->lyncLink()->instance(), 3000, "Available", 0), 0);
    std::optional<FakeServer::Frame> status;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (status = m_server.waitForFrameContaining("Available", std::chrono::milliseconds(10))).has_value();
        },
        10000));
    EXPECT_NE(status->body.find("<presence"), std::string::npos) << status->body;
}

TEST_F(ControllerLyncTest, TheContactsStandInTheSecondPieceOfTheCommandLineOnly)
{
    // The program's own path is no piece: the contacts alone are refused.
    runSecondCopy({"Contacts=<sip:alice@example.com>"});
    EXPECT_TRUE(handoverLogText().contains("Unexpected command line=Contacts=<sip:alice@example.com>"))
        << handoverLogText().toStdString();

    // Had alice been handed over, her call would have been placed before the
    // next request is served: the first call placed must be the next one's.
    requestCall("sip:bob@example.com");
    ASSERT_TRUE(waitUntil([this] { return m_controller->phonesDialog() != nullptr; }, 20000));
    QtPhones* phones = m_controller->phonesDialog();
    for (QAbstractButton* button : phones->findChildren<QAbstractButton*>())
        if (button->text().contains("+491701234567"))
            button->click();
    auto* call = phones->findChild<QAbstractButton*>("btnCall");
    ASSERT_NE(call, nullptr);
    call->click();
    std::optional<FakeServer::Frame> first;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (first = m_server.waitForFrameContaining("MakeCall", std::chrono::milliseconds(10))).has_value();
        },
        20000));
    EXPECT_NE(first->body.find("+491701234567"), std::string::npos) << first->body;
    EXPECT_FALSE(handoverLogText().contains("Contact handed over=sip:alice@example.com"));
}

// The server floods the user's own presence, 5,000 statuses each one new,
// while the chat client answers slowly (2 ms a call, and its first call held
// until the flood is over). The dispatch thread only records them: it keeps
// up with every frame, and the next call rings through while the plug-in
// still holds its first call. The chat client then gets the newest status,
// one call for the rest of the burst. (A frame costs this build a
// millisecond or more, so the flood of 20,000 is left to the mirror's own
// test and to the benchmark.)
TEST_F(ControllerLyncTest, AFloodOfOwnPresenceReportsLeavesTheNextCallToBeHandled)
{
    const auto user = QSettings::UserScope;
    QtUtil::WriteSetting(user, SettingsKeys::PresenceVelktoLync, DefaultVelkToLync);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Inbound, false);
    QtUtil::WriteBoolSetting(user, SettingsKeys::OnAppearance, true);
    QtUtil::WriteBoolSetting(user, SettingsKeys::EnabledLD, false);
    QtUtil::WriteIntSetting(user, SettingsKeys::AppUsed, 1);
    QtUtil::WriteSetting(user, SettingsKeys::AppPathSetting, "/opt/crm/bin/crm");
    auto setDelay = lynctest::hook<FakeLyncSetPresenceDelayFn>(*m_plugins, FAKE_LYNC_SET_PRESENCE_DELAY);
    ASSERT_NE(setDelay, nullptr);
    setDelay(2);
    const int before = lynctest::lastFakePresence(*m_plugins).updates;
    AppLogRecorder log;

    // The server's error reports mark how far the dispatch thread has come.
    ErrorReportMarkers markers(m_controller.get());
    const auto presence = [](const std::string& status) { return "<presence from=\"0\" status=\"" + status + "\"/>"; };

    lynctest::HeldPresenceUpdates held(*m_plugins);
    ASSERT_TRUE(m_server.sendEvent(presence("Available")));
    ASSERT_TRUE(held.waitForHeldCall());
    // In batches, each ended by a marker the test waits for: no frame meets
    // the dispatch queue's bound.
    const int flood = 5000;
    const int batch = 1000;
    std::string frames;
    int sent = 0;
    for (int i = 1; i < flood; ++i) {
        const bool last = i + 1 == flood;
        frames += FakeServer::frameBytes(9999, presence(last ? "OnThePhone" : "Status" + std::to_string(i)));
        if ((i + 1) % batch != 0 && !last)
            continue;
        frames += FakeServer::frameBytes(9999, ErrorReportMarkers::Frame);
        ASSERT_TRUE(m_server.sendRaw(frames));
        frames.clear();
        ++sent;
        ASSERT_TRUE(markers.waitFor(sent, std::chrono::seconds(60))) << i;
    }
    ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(waitUntil([this] { return m_launcher.launches.size() == 1; }, 30000));
    EXPECT_EQ(lynctest::lastFakePresence(*m_plugins).updates - before, 1);

    held.letGo();
    ASSERT_TRUE(waitUntil([this] { return !m_controller->isPushingPresence(); }));
    const lynctest::FakePresence last = lynctest::lastFakePresence(*m_plugins);
    EXPECT_EQ(last.updates - before, 2);
    EXPECT_EQ(last.name, "Busy");
    EXPECT_EQ(last.deny, 1);
    EXPECT_EQ(log.count("Set Lync Presence="), 2u);
    EXPECT_EQ(log.count("Set Lync Presence=Busy,deny auto lync presence=1; status=OnThePhone, the newest of " +
                        std::to_string(flood - 1) + " reports"),
              1u);
}

} // namespace

#endif
