#include "app/Application.h"
#include "app/EventRouter.h"
#include "app/QtUiThread.h"
#include "app/SystemTrayIcon.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "ui/OrvaNotificationWindow.h"
#include "ui/QtUserLogin.h"

#include "core/ProgramProcess.h"
#include "login/LoginTestSupport.h"
#include "support/AppLogRecorder.h"
#include "support/FakeServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopedPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

namespace {

// One application object per test process (ctest runs each test alone).
class ApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application::setGlobals(false);
        m_app = Application::instance();
        ASSERT_NE(m_app, nullptr);
        QtUiThread::Options options;
        options.beginLogin = false;
        m_app->createUiThread(options);
    }

    void TearDown() override { Application::destroyInstance(); }

    Application* m_app = nullptr;
};

TEST_F(ApplicationTest, SingletonIsBuiltOnceAndNeverAgainAfterItsDestruction)
{
    EXPECT_EQ(Application::instance(), m_app);
    Application::destroyInstance();
    EXPECT_EQ(Application::instance(), nullptr);
}

TEST_F(ApplicationTest, LogoutShowsTheLoggedOutIconAndOffersLoginAtOnce)
{
    const auto tray = m_app->trayIcon();
    m_app->onLoggedIn();
    ASSERT_TRUE(tray->isLoggedIn());

    m_app->logout();
    EXPECT_EQ(tray->iconId(), SystemTrayIcon::LoggedOutIcon);
    EXPECT_FALSE(tray->isLoggedIn());
    EXPECT_TRUE(tray->action(SystemTrayIcon::LoginCommand)->isEnabled());
    EXPECT_FALSE(tray->action(SystemTrayIcon::LogoutCommand)->isEnabled());
}

TEST_F(ApplicationTest, AnErrorReplacesAnAlertThatStaysOnScreen)
{
    QtUiThread* controller = m_app->uiThread();
    controller->notifyAlertNonModal(0, "stays until closed", -1);
    ASSERT_TRUE(waitUntil([controller] { return controller->alertWindow() != nullptr; }));
    QPointer<Orva::OrvaNotificationWindow> alert = controller->alertWindow();
    EXPECT_TRUE(alert->isVisible());

    controller->errorCodeSlot("<b>server</b> error");
    // The pop-up is built once the event loop runs, and the alert goes then.
    ASSERT_TRUE(waitUntil([&alert] { return alert.isNull(); }));
    Orva::OrvaNotificationWindow* error = controller->alertWindow();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
}

TEST_F(ApplicationTest, AnAlertFromAnotherThreadIsShownOnTheGuiThread)
{
    QtUiThread* controller = m_app->uiThread();
    QSignalSpy shown(controller, &QtUiThread::notifyAlertSignal);
    std::thread worker([controller] { controller->notifyAlert(1, "from elsewhere", 1000); });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return shown.count() > 0; }, 5000));
    ASSERT_TRUE(waitUntil([controller] { return controller->alertWindow() != nullptr; }));
    EXPECT_EQ(controller->alertWindow()->thread(), QCoreApplication::instance()->thread());
}

TEST_F(ApplicationTest, PowerEventsReachTheControllerAndOthersAreOnlyLogged)
{
    AppLogRecorder log;
    EventRouter router(nullptr, nullptr, nullptr);
    router.powerEvent(4);
    router.powerEvent(7);
    router.powerEvent(32787);
    EXPECT_TRUE(log.contains("WndProc; POWER BROADCAST=4"));
    EXPECT_TRUE(log.contains("WndProc; POWER BROADCAST=32787"));
    EXPECT_EQ(log.count("QtUiThread::suspend"), 1u);
    EXPECT_EQ(log.count("QtUiThread::resume"), 1u);
}

// An attempt of the reconnection cycle animates the tray while it waits for a
// server that never answers; the login dialog opens, which ends the cycle and
// its attempt without an outcome, and is cancelled: the tray is back to its
// logged-out look, with Login offered.
TEST_F(ApplicationTest, AnAttemptCancelledAfterItsProgressEndsTheTraysAnimation)
{
    FakeServer silent;
    const auto user = QSettings::UserScope;
    QtUtil::WriteSetting(user, SettingsKeys::VelkUrl, "127.0.0.1");
    QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "agent");
    QtUtil::WriteEncryptedSetting(user, SettingsKeys::VelkPassword, "secret", SettingsKeys::PasswordCipherKey);
    QtUiThread::Options options;
    options.beginLogin = false;
    options.serverPort = QString::number(silent.port());
    options.reconnectIntervalMs = 300;
    m_app->createUiThread(options);
    QtUiThread* controller = m_app->uiThread();
    const auto tray = m_app->trayIcon();

    controller->startCheckConnectionSlot();
    ASSERT_TRUE(waitUntil([&tray] { return tray->isAnimating(); }, 20000));
    EXPECT_EQ(tray->toolTip(), SystemTrayIcon::progressToolTip());
    EXPECT_FALSE(tray->action(SystemTrayIcon::LoginCommand)->isEnabled());

    controller->loginSlot();
    ASSERT_NE(controller->loginDialog(), nullptr);
    EXPECT_FALSE(controller->isReconnecting());
    controller->loginDialog()->reject();

    ASSERT_TRUE(waitUntil([&tray] { return !tray->isAnimating(); }, 10000));
    EXPECT_EQ(tray->toolTip(), SystemTrayIcon::normalToolTip());
    EXPECT_EQ(tray->iconId(), SystemTrayIcon::LoggedOutIcon);
    EXPECT_TRUE(tray->action(SystemTrayIcon::LoginCommand)->isEnabled());
    // Ended before the server goes.
    Application::destroyInstance();
}

TEST_F(ApplicationTest, ExitDestroysTheApplicationAndEndsTheLoop)
{
    AppLogRecorder log;
    EventRouter router(m_app->trayIcon().get(), nullptr, nullptr);
    // What arms the exit's deadline, before anything is stopped.
    bool appAtExitBegins = false;
    QObject::connect(&router, &EventRouter::exitBegins,
                     [&appAtExitBegins] { appAtExitBegins = Application::instance() != nullptr; });
    QTimer::singleShot(0, m_app->trayIcon().get(),
                       [this] { m_app->trayIcon()->action(SystemTrayIcon::ExitCommand)->trigger(); });
    // A loop that does not end in time fails the test instead of hanging it.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(Application::instance(), nullptr);
    EXPECT_TRUE(appAtExitBegins);
    EXPECT_TRUE(log.contains("WM_DESTROY"));
}

#ifdef QUORVAN_PROGRAM_PATH

// The real program, logging in at start to a server that takes the connection
// and never answers the login, is told to end while its attempt waits: it
// stops the connection, joins the attempt and ends in order, with a clean exit.
TEST(ApplicationConfiguration, TheAppliedFilesReaderLocksTheLoginDialogForTheRun)
{
    const auto user = QSettings::UserScope;
    QtUtil::WriteIntSetting(user, SettingsKeys::ConfigRead, 1);
    QtUtil::WriteSetting(user, SettingsKeys::ConfigPath, QStringLiteral(QUORVAN_SAMPLE_CONFIG));
    Application::setGlobals(false);
    Application* app = Application::instance();
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->configReader(), nullptr);
    EXPECT_EQ(QtUtil::ReadSetting(user, SettingsKeys::VelkUrl), QStringLiteral("pbx.example.com"));

    QtUiThread::Options options;
    options.beginLogin = false;
    app->createUiThread(options);
    app->login();
    ASSERT_TRUE(waitUntil([app] { return app->uiThread()->loginDialog() != nullptr; }));
    const QtUserLogin* dialog = app->uiThread()->loginDialog();
    // The sample locks the server address and leaves the Windows credentials free.
    EXPECT_FALSE(dialog->findChild<QLineEdit*>("editVelkUrl")->isEnabled());
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("checkAd")->isEnabled());
    Application::destroyInstance();
}

// Settings that log the program in at its start.
void writeAutoLogin()
{
    const auto user = QSettings::UserScope;
    QtUtil::WriteSetting(user, SettingsKeys::VelkUrl, "127.0.0.1");
    QtUtil::WriteSetting(user, SettingsKeys::VelkLogin, "agent");
    QtUtil::WriteEncryptedSetting(user, SettingsKeys::VelkPassword, "secret", SettingsKeys::PasswordCipherKey);
    QtUtil::WriteBoolSetting(user, SettingsKeys::AutoLogin, true);
}

// Sends SIGTERM to the program: it exits normally, having closed its window,
// then stopped and destroyed the connection, then the application.
void expectSigtermEndsInOrder(QProcess& program)
{
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(ProgramProcess::endsWithCodeZero(program, 15000));

    const QString log = ProgramProcess::logText();
    EXPECT_TRUE(ProgramProcess::stoppedInOrder(log));
}

// SIGTERM while the program waits for the server, in the login or for the
// agent state asked after it: the program ends in order and at once, not
// when the server's answer time is out.
TEST(ProgramShutdown, SigtermWhileTheProgramWaitsForTheServerEndsInOrder)
{
    login_test::Script loginWithheld;
    loginWithheld.loginAnswers = {std::nullopt};
    const struct
    {
        const char* name;
        login_test::Script script;
        const char* awaited;
    } cases[] = {
        {"the login's answer withheld", loginWithheld, "<loginRequest"},
        {"the agent state's answer withheld", login_test::Script(), "<GetAgentState"},
    };
    writeAutoLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ProgramProcess::logPath());
        // The program always dials the server's port 7778.
        FakeServer::Options serverOptions;
        serverOptions.port = 7778;
        login_test::LoginServer server(serverOptions);
        ASSERT_TRUE(server.server.isListening()) << "port 7778 is taken by another program";
        server.setScript(c.script);

        const auto program = ProgramProcess::start();
        ASSERT_TRUE(program->waitForStarted(10000));
        const bool asked = server.server.waitForFrameContaining(c.awaited, std::chrono::seconds(30)).has_value();
        if (!asked)
            program->kill();
        ASSERT_TRUE(asked) << ProgramProcess::logText().toStdString();

        ASSERT_NO_FATAL_FAILURE(expectSigtermEndsInOrder(*program));
        EXPECT_TRUE(server.server.waitForDisconnect());
    }
}

#ifdef FAKE_LYNC_PLUGIN_PATH

// SIGTERM while a call the chat client handed over waits for the server's
// answer: the call is asked off the GUI thread, so the program ends in order
// and at once, not when the request's answer time is out.
TEST(ProgramShutdown, SigtermWhileAHandedOverCallWaitsForTheServerEndsInOrder)
{
    writeAutoLogin();
    const auto user = QSettings::UserScope;
    {
        QScopedPointer<QSettings> settings(QtUtil::CreateSettings(user));
        settings->setValue("Plugins/lync/Id", "1");
        settings->setValue("Plugins/lync/Path", FAKE_LYNC_PLUGIN_PATH);
    }
    // The program always dials the server's port 7778. The server answers
    // the login and the bindings, never the call.
    FakeServer::Options serverOptions;
    serverOptions.port = 7778;
    login_test::LoginServer server(serverOptions);
    ASSERT_TRUE(server.server.isListening()) << "port 7778 is taken by another program";

    const auto program = ProgramProcess::start();
    ASSERT_TRUE(program->waitForStarted(10000));
    const bool linked = ProgramProcess::waitForLog("QtUiThread::initLyncConnector; Lync init finished") &&
                        server.server.waitForFrameContaining("<GetAgentState", std::chrono::seconds(30)).has_value();
    if (!linked)
        program->kill();
    ASSERT_TRUE(linked) << ProgramProcess::logText().toStdString();

    // The chat client asks for a call to a contact with one number.
    const auto second = ProgramProcess::start({"/call", "Contacts=<sip:alice@example.com>"});
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    const std::optional<FakeServer::Frame> call =
        server.server.waitForFrameContaining("<MakeCall", std::chrono::seconds(30));
    if (!call)
        program->kill();
    ASSERT_TRUE(call.has_value()) << ProgramProcess::logText().toStdString();
    EXPECT_NE(call->body.find("+4930123456"), std::string::npos) << call->body;

    expectSigtermEndsInOrder(*program);
}

// SIGTERM while the GUI thread is held inside a call into the chat-client
// plug-in (its set-up, a stand-in of 60 s): no event loop reads the signal,
// so only the arming from the signal handler ends the program, at the exit's
// deadline, with exit code 0 and one line naming that call.
TEST(ProgramShutdown, ASignalWhileTheGuiThreadIsHeldInsideAPluginCallEndsTheProgramAtTheExitsDeadline)
{
    {
        QScopedPointer<QSettings> settings(QtUtil::CreateSettings(QSettings::UserScope));
        settings->setValue("Plugins/lync/Id", "1");
        settings->setValue("Plugins/lync/Path", FAKE_LYNC_PLUGIN_PATH);
    }
    const QString held = QDir(qEnvironmentVariable("HOME")).filePath("plugin-set-up-held");
    QProcessEnvironment heldSetUp;
    heldSetUp.insert("FAKE_LYNC_CREATE_HOLD_MS", "60000");
    heldSetUp.insert("FAKE_LYNC_CREATE_HELD", held);
    const auto program = ProgramProcess::start({}, QProcess::ForwardedChannels, heldSetUp);
    ASSERT_TRUE(program->waitForStarted(10000));
    const bool inside = waitUntil([&held] { return QFile::exists(held); }, 30000);
    if (!inside)
        program->kill();
    ASSERT_TRUE(inside) << ProgramProcess::logText().toStdString();

    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    // Far less than the held call's 60 s.
    ASSERT_TRUE(ProgramProcess::endsWithCodeZero(*program, 20000));

    const QString log = ProgramProcess::logText();
    EXPECT_EQ(log.count(QStringLiteral("ExitWatchdog; the exit did not end within 4000 ms; the process ends now, "
                                       "leaving running: the GUI thread, inside the chat-client plug-in's set-up "
                                       "call")),
              1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("ExitWatchdog;")), 1) << log.toStdString();
    // The held event loop never began the ordered stop.
    EXPECT_FALSE(log.contains("WM_DESTROY")) << log.toStdString();
}

#ifdef SLOW_XML_PARSE_PATH

// A termination signal while a thread is inside a wait the program cannot
// bound, a stand-in of 60 s: the exit stops what it can in order and, at its
// deadline, ends the process with exit code 0, long before the wait would
// end, with one line naming what was left running.
TEST(ProgramShutdown, ASignalWhileAThreadWaitsWithoutBoundEndsTheProgramAtTheExitsDeadline)
{
    writeAutoLogin();
    {
        QScopedPointer<QSettings> settings(QtUtil::CreateSettings(QSettings::UserScope));
        settings->setValue("Plugins/lync/Id", "1");
        settings->setValue("Plugins/lync/Path", FAKE_LYNC_PLUGIN_PATH);
    }
    QProcessEnvironment slowPresenceCall;
    slowPresenceCall.insert("FAKE_LYNC_PRESENCE_DELAY_MS", "60000");
    const QString parseStarted = QDir(qEnvironmentVariable("HOME")).filePath("slow-parse-started");
    QProcessEnvironment slowParse;
    slowParse.insert("LD_PRELOAD", SLOW_XML_PARSE_PATH);
    // The sanitisers' runtime then comes after the stand-in.
    slowParse.insert("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0");
    slowParse.insert("SLOW_XML_PARSE_MS", "60000");
    slowParse.insert("SLOW_XML_PARSE_STARTED", parseStarted);
    const struct
    {
        const char* name;
        QProcessEnvironment environment;
        int signal;
        const char* event;
        std::function<bool()> waitInside;
        const char* leftRunning;
        // What the exit stopped in order before it reached the wait.
        const char* stoppedBefore;
    } cases[] = {
        {"a presence call into the chat-client plug-in", slowPresenceCall, SIGTERM,
         "<presence from=\"0\" status=\"Busy\"/>", [] { return ProgramProcess::waitForLog("Set Lync Presence="); },
         "the presence mirror's thread, inside the chat-client plug-in's presence call",
         "CSTA connector Disconnect Done"},
        {"a parse of a frame", slowParse, SIGINT, "<slow-parse-stand-in/>",
         [&parseStarted] { return waitUntil([&parseStarted] { return QFile::exists(parseStarted); }, 30000); },
         "the dispatch thread, inside the parse or handling of a frame", "WM_DESTROY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ProgramProcess::logPath());
        // The program always dials the server's port 7778.
        FakeServer::Options serverOptions;
        serverOptions.port = 7778;
        login_test::LoginServer server(serverOptions);
        ASSERT_TRUE(server.server.isListening()) << "port 7778 is taken by another program";

        const auto program = ProgramProcess::start({}, QProcess::ForwardedChannels, c.environment);
        ASSERT_TRUE(program->waitForStarted(10000));
        const bool inside =
            ProgramProcess::waitForLog("QtUiThread::initLyncConnector; Lync init finished") &&
            server.server.waitForFrameContaining("<GetAgentState", std::chrono::seconds(30)).has_value() &&
            server.server.sendEvent(c.event) && c.waitInside();
        if (!inside)
            program->kill();
        ASSERT_TRUE(inside) << ProgramProcess::logText().toStdString();

        ::kill(static_cast<pid_t>(program->processId()), c.signal);
        // Far less than the stand-in's 60 s.
        ASSERT_TRUE(ProgramProcess::endsWithCodeZero(*program, 20000));

        const QString log = ProgramProcess::logText();
        const QString line = QStringLiteral("ExitWatchdog; the exit did not end within 4000 ms; the process ends "
                                            "now, leaving running: ");
        EXPECT_EQ(log.count(line), 1) << log.toStdString();
        const int lineAt = log.indexOf(line);
        const int destroying = log.indexOf("WM_DESTROY");
        EXPECT_GE(destroying, 0) << log.toStdString();
        const int stopped = log.indexOf(c.stoppedBefore, destroying);
        EXPECT_GE(stopped, destroying) << log.toStdString();
        EXPECT_GT(lineAt, stopped) << log.toStdString();
        EXPECT_TRUE(log.mid(lineAt).section('\n', 0, 0).contains(c.leftRunning)) << log.toStdString();
    }
}

#endif
#endif
#endif

} // namespace
