#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include "core/ProgramProcess.h"
#include "login/LoginTestSupport.h"
#include "support/FakeServer.h"
#include "support/FixtureFile.h"
#include "support/PrivateXServer.h"
#include "support/TrayMenuHost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include <csignal>
#include <future>
#include <iostream>
#include <string>

#ifdef QUORVAN_PROGRAM_PATH

namespace {

// 20,000 ringing calls, each its own caller, as the server writes them at once.
std::string ringingCalls(int count)
{
    const std::string fixture = fixtureFile("events/DeliveredEvent.xml");
    const std::string id = "<callID>4711</callID>";
    const std::string caller = "<addr>+4930123456</addr>";
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        std::string event = fixture;
        event.replace(event.find(id), id.size(), "<callID>" + std::to_string(i) + "</callID>");
        event.replace(event.find(caller), caller.size(), "<addr>+4930" + std::to_string(i) + "</addr>");
        bytes += FakeServer::frameBytes(9999, event);
    }
    return bytes;
}

// Logs in at start; each ringing call starts a real program with no prompt.
void writeSettings(const QString& program, const QString& arguments)
{
    const auto user = QSettings::UserScope;
    QtUtil::WriteSetting(user, SettingsKeys::VelkUrl, "127.0.0.1");
    QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "agent");
    QtUtil::WriteEncryptedSetting(user, SettingsKeys::VelkPassword, "secret", SettingsKeys::PasswordCipherKey);
    QtUtil::WriteBoolSetting(user, SettingsKeys::AutoLogin, true);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Prompt, false);
    QtUtil::WriteIntSetting(user, SettingsKeys::AppUsed, 1);
    QtUtil::WriteSetting(user, SettingsKeys::AppPathSetting, program);
    QtUtil::WriteSetting(user, SettingsKeys::CmdLineSetting, arguments);
}

enum class Exit
{
    TrayMenu,
    Sigterm
};

// 20,000 ringing calls in one write, each with a start action that starts a
// real program: while the GUI thread works through them, the tray's menu
// opens and its Exit, or SIGTERM, ends the program in order, long before the
// exit's deadline; the programs started stay within the rate bound (6 at
// once, 2 a second), and one line counts the actions left out.
void exitInABurst(Exit exit)
{
    PrivateXServer display;
    ASSERT_TRUE(display.started()) << display.error().toStdString();
    const QString started = QDir(qEnvironmentVariable("HOME")).filePath("started");
    ASSERT_TRUE(QDir().mkpath(started));
    writeSettings(QStringLiteral("/usr/bin/touch"), started + QStringLiteral("/%CallerNumber%"));
    const QString launchLine = QStringLiteral("app=/usr/bin/touch, exec=");
    const std::string calls = ringingCalls(20000);
    {
        TrayMenuHost tray;
        ASSERT_TRUE(tray.error().isEmpty()) << tray.error().toStdString();
        // The program always dials the server's port 7778.
        FakeServer::Options serverOptions;
        serverOptions.port = 7778;
        login_test::LoginServer server(serverOptions);
        ASSERT_TRUE(server.server.isListening()) << "port 7778 is taken by another program";

        QProcessEnvironment environment = tray.environment();
        // The tray's menu is exported where the desktop's panel reads it.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display.display());
        const auto program = ProgramProcess::start({}, QProcess::ForwardedChannels, environment);
        ASSERT_TRUE(program->waitForStarted(10000));
        const bool ready = tray.waitForItem(30000) &&
                           server.server.waitForFrameContaining("<GetAgentState", std::chrono::seconds(30)).has_value();
        if (!ready)
            program->kill();
        ASSERT_TRUE(ready) << ProgramProcess::logText().toStdString();

        QElapsedTimer burst;
        burst.start();
        auto written = std::async(std::launch::async, [&server, &calls] { return server.server.sendRaw(calls); });
        // The 21st call handled: the bound has left some out by then.
        const bool acting = ProgramProcess::waitForLog(QStringLiteral("caller number=+493020\n"), 80000);
        if (!acting)
            program->kill();
        ASSERT_TRUE(acting) << ProgramProcess::logText().toStdString();

        // Each call the desktop's panel makes is answered by the GUI thread.
        QElapsedTimer exiting;
        exiting.start();
        if (exit == Exit::TrayMenu) {
            QString failure;
            const bool clicked = tray.click(QStringLiteral("Exit"), 3000, &failure);
            if (!clicked)
                program->kill();
            ASSERT_TRUE(clicked) << failure.toStdString();
        } else {
            ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
        }
        // Far more than the exit's deadline: a program that ends by it logs so.
        const bool ended = program->waitForFinished(15000);
        const qint64 exitMs = exiting.elapsed();
        const qint64 burstMs = burst.elapsed();
        if (!ended)
            program->kill();
        ASSERT_TRUE(ended) << ProgramProcess::logText().toStdString();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0);
        written.wait();

        const QString log = ProgramProcess::logText();
        EXPECT_TRUE(ProgramProcess::stoppedInOrder(log));
        EXPECT_EQ(log.count("ExitWatchdog"), 0) << log.toStdString();

        const int launched = log.count(launchLine);
        const int handled = log.count("caller number=+4930");
        EXPECT_GE(launched, 1);
        EXPECT_LE(launched, 6 + int(burstMs / 500)) << "in " << burstMs << " ms";
        // The exit came in the burst, not after it.
        EXPECT_LT(handled, 20000);
        EXPECT_EQ(log.count(" call actions of a burst were left out: at most 6 start at once and one more each "
                            "500 ms"),
                  1)
            << log.toStdString();
        EXPECT_EQ(log.count("ActionRateBound; " + QString::number(handled - launched) + " call actions"), 1)
            << handled << " handled, " << launched << " launched";
        std::cout << (exit == Exit::TrayMenu ? "tray Exit" : "SIGTERM") << ": ended " << exitMs
                  << " ms after the exit was asked, " << burstMs << " ms after the burst; " << handled
                  << " calls handled, " << launched << " programs started, " << log.count('\n') << " log lines"
                  << std::endl;
    }
}

TEST(ProgramShutdown, ABurstOfRingingCallsLeavesTheTraysExitServed)
{
    exitInABurst(Exit::TrayMenu);
}

TEST(ProgramShutdown, ABurstOfRingingCallsLeavesSigtermServed)
{
    exitInABurst(Exit::Sigterm);
}

} // namespace

#endif
