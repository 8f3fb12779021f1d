#include "app/core/AppConstants.h"
#include "app/core/LyncHandover.h"
#include "app/core/LyncLink.h"
#include "app/core/PluginManager.h"
#include "app/EventRouter.h"
#include "app/QtUiThread.h"
#include "platform/NamedEvent.h"
#include "platform/TerminationSignalNotifier.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "ui/QtCallNotification.h"
#include "ui/QtPhones.h"

#include "core/ErrorReportMarkers.h"
#include "login/LoginTestSupport.h"
#include "lync/LyncTestSupport.h"
#include "support/AppLogRecorder.h"
#include "support/FakeServer.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"
#include "support/PopupCensus.h"
#include "support/RecordingLauncher.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
        const Result outcome = RecordingLauncher::startProgram(program, arguments);
        started.put(arguments);
        return outcome;
    }

    // Each start's arguments, for a thread other than the GUI thread.
    Mailbox<QStringList> started;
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

QString textOf(const QWidget* window)
{
    const QTextBrowser* browser = window ? window->findChild<QTextBrowser*>() : nullptr;
    return browser ? browser->toPlainText() : QString();
}

// The fixture's ringing call with a call id and caller number of its own, and
// the caller's name replaced when one is given.
std::string ringingCall(int id, const std::string& callerName = std::string())
{
    std::string event = fixtureFile("events/DeliveredEvent.xml");
    std::vector<std::pair<std::string, std::string>> replaced{
        {"<callID>4711</callID>", "<callID>" + std::to_string(id) + "</callID>"},
        {"<addr>+4930123456</addr>", "<addr>+4930" + std::to_string(id) + "</addr>"}};
    if (!callerName.empty())
        replaced.emplace_back("<disp>Jürgen Müller 😀</disp>", "<disp>" + callerName + "</disp>");
    for (const auto& [from, to] : replaced)
        event.replace(event.find(from), from.size(), to);
    return event;
}

// The number a call request asks for; empty for any other request.
std::string calledNumberOf(const std::string& request)
{
    const std::string tag = "<calledDirectoryNumber>";
    const size_t begin = request.find(tag);
    if (begin == std::string::npos)
        return std::string();
    const size_t from = begin + tag.size();
    return request.substr(from, request.find('<', from) - from);
}

// The requests the server receives, "bind" for a binding and the called
// number for a call, up to the call to last (or the server's time-out);
// onCall sees each called number as it comes.
std::vector<std::string> requestsUpToTheCallTo(FakeServer& server, const std::string& last,
                                               const std::function<void(const std::string&)>& onCall = {})
{
    std::vector<std::string> requests;
    while (const std::optional<FakeServer::Frame> frame = server.waitForFrame()) {
        if (frame->body.find("<AssignDevice") != std::string::npos)
            requests.push_back("bind");
        const std::string called = calledNumberOf(frame->body);
        if (called.empty())
            continue;
        requests.push_back(called);
        if (onCall)
            onCall(called);
        if (called == last)
            break;
    }
    return requests;
}

std::string makeCallAnswer(const std::string& number)
{
    return "<MakeCallResponse><callingDevice><callID>1</callID><deviceID>201</deviceID></callingDevice>"
           "<calledDevice>" +
           number + "</calledDevice></MakeCallResponse>";
}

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

    // A controller that logs in to the login server on port, each login
    // step's limit long enough for a loaded machine.
    void startLogin(const QString& port)
    {
        QtUiThread::Options options;
        options.beginLogin = false;
        options.launcher = &m_launcher;
        options.serverPort = port;
        options.connector.answerTimeout = 5s;
        m_controller = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
        m_controller->silentLoginSlot("agent", "secret", "127.0.0.1", false);
    }

    void connectController(const std::function<void(QtUiThread::Options&)>& adjust = {})
    {
        QtUiThread::Options options;
        options.beginLogin = false;
        options.launcher = &m_launcher;
        options.callActionRate.clock = [this] { return m_rateClock; };
        if (adjust)
            adjust(options);
        m_controller = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
        connectClient();
    }

    // The controller's connection to the test's server, made again after a
    // logout too.
    void connectClient()
    {
        std::atomic<int> code{-1};
        ASSERT_EQ(
            m_controller->client()->CstaAsyncConnect(
                m_server.address().c_str(), true, [&code](_AsyncResponseParams& result) { code = result.code; }, false),
            0);
        ASSERT_TRUE(m_server.waitForClient());
        ASSERT_TRUE(waitUntil([&code] { return code.load() == 0; }));
    }

    void TearDown() override
    {
        m_controller.reset();
        // The settings outlive the test when several run in one process.
        if (m_promptSet)
            QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::Prompt, false);
    }

    // Calls ask before their action, until the test ends.
    void promptBeforeAction()
    {
        QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::Prompt, true);
        m_promptSet = true;
    }

    bool m_promptSet = false;
    // The call actions' rate bound goes by this clock: a burst starts as many
    // programs as the bound lets through at once, and a call once the test
    // moved it on finds the bound full again.
    std::chrono::steady_clock::time_point m_rateClock = std::chrono::steady_clock::time_point() + 1h;
    LoggingLauncher m_launcher;
    FakeServer m_server;
    // The chat-client plug-in, for the tests of calls it hands over.
    std::optional<PluginManager> m_plugins;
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
    promptBeforeAction();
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

// A server that floods call events while the GUI thread is busy: what waits
// for the GUI thread stays within its bound (here in bytes: each event names
// its caller in 8 KiB), with one line; once the GUI thread runs it handles
// what waited, and the next call is handled as usual. The bound is shortened
// here; the program's is 10,000 events and 64 MiB.
TEST_F(ControllerCallsTest, CallEventsWaitingForTheGuiThreadAreBounded)
{
    AppLogRecorder log;
    const StoreLimits limits{100, 1u << 20};
    connectController([&limits](QtUiThread::Options& options) { options.callEvents = limits; });
    // The server's error reports mark how far the dispatch thread has come;
    // this thread waits for them without running its event loop.
    ErrorReportMarkers markers(m_controller.get());

    const std::string fixture = fixtureFile("events/DeliveredEvent.xml");
    const std::string name(8u << 10, 'N');
    const int batches = 4;
    const int perBatch = 50;
    for (int batch = 0; batch < batches; ++batch) {
        for (int i = 0; i < perBatch; ++i) {
            std::string event = fixture;
            const std::string id = "<callID>4711</callID>";
            event.replace(event.find(id), id.size(), "<callID>" + std::to_string(batch * perBatch + i) + "</callID>");
            const std::string caller = "<disp>Jürgen Müller 😀</disp>";
            event.replace(event.find(caller), caller.size(), "<disp>" + name + "</disp>");
            ASSERT_TRUE(m_server.sendEvent(event));
        }
        ASSERT_TRUE(m_server.sendEvent(ErrorReportMarkers::Frame));
        ASSERT_TRUE(markers.waitFor(batch + 1, 30s)) << batch;
    }
    const PendingGuiEvents& pending = m_controller->pendingCallEvents();
    const size_t eventBytes = pending.bytes() / std::max<size_t>(pending.pending(), 1);
    EXPECT_GT(eventBytes, name.size() * 2);
    EXPECT_LE(pending.bytes(), limits.bytes);
    EXPECT_GT(pending.bytes() + eventBytes, limits.bytes);
    EXPECT_EQ(log.count("call events of"), 1u);
    EXPECT_TRUE(m_launcher.launches.isEmpty());

    // The GUI thread runs: what waited is handled, as many actions at once
    // as the rate bound lets through, then a new call a few seconds later.
    ASSERT_TRUE(waitUntil([&] { return pending.pending() == 0; }));
    const int launched = m_launcher.launches.size();
    EXPECT_EQ(launched, 6);
    m_rateClock += 3s;
    ASSERT_TRUE(m_server.sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(waitUntil([&] { return m_launcher.launches.size() == launched + 1; }));
    EXPECT_EQ(m_launcher.launches.back().arguments[1], "+4930123456");
    EXPECT_EQ(log.count("call events of"), 1u);
    // The burst's actions left out, counted in one line when the next came.
    EXPECT_EQ(log.count("call actions of a burst were left out"), 1u);
}

// SIGTERM while 200 ringing calls wait for the GUI thread, each starting its
// action (no rate bound here), wired as the program wires it: the GUI thread
// reads the signal between two slices of the burst, not after it, and the
// exit's ordered stop runs ahead of the next slice, which waits in the event
// queue already.
TEST_F(ControllerCallsTest, ASignalsExitIsTakenInABurstAndGoesAheadOfItsNextSlice)
{
    connectController([](QtUiThread::Options& options) { options.callActionRate.interval = 0ms; });
    ErrorReportMarkers markers(m_controller.get());
    const int burst = 200;
    std::string frames;
    for (int i = 0; i < burst; ++i)
        frames += FakeServer::frameBytes(9999, ringingCall(i));
    ASSERT_TRUE(m_server.sendRaw(frames + FakeServer::frameBytes(9999, ErrorReportMarkers::Frame)));
    // Bounded for a loaded machine running many suites side by side under
    // the sanitizers: 200 frames, each parsed and checked.
    ASSERT_TRUE(markers.waitFor(1, 80s));
    const PendingGuiEvents& pending = m_controller->pendingCallEvents();
    ASSERT_EQ(pending.pending(), size_t(burst));

    platform::TerminationSignalNotifier notifier;
    ASSERT_TRUE(notifier.isActive());
    EventRouter router(nullptr, nullptr, &notifier);
    std::optional<size_t> atExit;
    std::optional<size_t> atStop;
    int launchedAtStop = -1;
    QObject::connect(&router, &EventRouter::exitBegins, [&] { atExit = pending.pending(); });
    // The ordered stop, as the application object's end ends the controller.
    QObject::connect(&router, &EventRouter::exiting, [&] {
        atStop = pending.pending();
        launchedAtStop = m_launcher.launches.size();
        m_controller.reset();
    });
    ASSERT_EQ(::raise(SIGTERM), 0);
    // A loop that does not end in time fails the test instead of hanging it.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    ASSERT_TRUE(atExit.has_value());
    ASSERT_TRUE(atStop.has_value());
    EXPECT_GT(*atExit, 0u) << "the signal was read after the burst";
    EXPECT_EQ(*atStop, *atExit) << "a slice ran between the exit's start and its ordered stop";
    EXPECT_EQ(launchedAtStop, burst - int(*atStop));
}

// A burst that waited while the GUI thread was busy: 1,000 errors from the
// server and 2,000 calls asking whether to start their action. The GUI thread
// builds one pop-up of each kind for it, showing the newest; Accept starts
// that call's action, and the next call pops up as usual.
TEST_F(ControllerCallsTest, ABurstOfErrorsAndPromptedCallsBuildsOnePopupOfEachKind)
{
    promptBeforeAction();
    // Errors are shown from the first login on.
    login_test::LoginServer server;
    startLogin(server.port());
    ASSERT_TRUE(waitUntil([this] { return m_controller->isLoggedIn(); }, 20000));

    // The dispatch thread's signals show how far it has come; this thread
    // waits for them without running its event loop.
    std::mutex mutex;
    std::condition_variable arrived;
    int errors = 0;
    int calls = 0;
    QObject receiver;
    const auto count = [&](int* counter) {
        std::lock_guard<std::mutex> lock(mutex);
        ++*counter;
        arrived.notify_all();
    };
    QObject::connect(
        m_controller.get(), &QtUiThread::errorCodeSignal, &receiver, [&] { count(&errors); }, Qt::DirectConnection);
    QObject::connect(
        m_controller.get(), &QtUiThread::deliveredSignal, &receiver, [&] { count(&calls); }, Qt::DirectConnection);
    const std::string fixture = fixtureFile("events/DeliveredEvent.xml");
    const auto call = [&fixture](int i) {
        std::string event = fixture;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{
                                           "<callID>4711</callID>", "<callID>" + std::to_string(i) + "</callID>"},
                                       {"<addr>+4930123456</addr>", "<addr>+4930" + std::to_string(i) + "</addr>"}})
            event.replace(event.find(from), from.size(), to);
        return event;
    };

    PopupCensus census;
    const int burst = 1000;
    // The last error marks the end: the events before it are queued for the
    // GUI thread once its signal came.
    for (int i = 0; i < burst; ++i) {
        ASSERT_TRUE(server.server.sendEvent(call(2 * i)));
        ASSERT_TRUE(server.server.sendEvent(call(2 * i + 1)));
        ASSERT_TRUE(server.server.sendEvent("<CSTAErrorCode><operation>error " + std::to_string(i) +
                                            "</operation></CSTAErrorCode>"));
    }
    {
        // Bounded for a loaded machine running many suites side by side under
        // the sanitizers: 3,000 frames, each parsed and checked.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, 150s, [&] { return errors == burst && calls == 2 * burst; }));
    }
    EXPECT_EQ(census.shown, 0);

    // The GUI thread runs: the burst, then (perhaps apart) the last error.
    ASSERT_TRUE(waitUntil(
        [&] {
            return textOf(m_controller->alertWindow()) == "error 999" &&
                   textOf(m_controller->callWindow()).contains("+49301999");
        },
        60000))
        << textOf(m_controller->alertWindow()).toStdString() << " / "
        << textOf(m_controller->callWindow()).toStdString();
    EXPECT_EQ(m_controller->pendingCallEvents().pending(), 0u);
    EXPECT_EQ(m_controller->pendingErrorReports().pending(), 0u);
    EXPECT_LE(census.shown, 3);
    EXPECT_LE(census.mostAlive, 2);
    EXPECT_TRUE(m_launcher.launches.isEmpty());

    QLabel* accept = m_controller->callWindow()->findChild<QLabel*>("acceptLabel");
    ASSERT_NE(accept, nullptr);
    emit accept->linkActivated("a");
    ASSERT_EQ(m_launcher.launches.size(), 1);
    EXPECT_EQ(m_launcher.launches.front().arguments[1], "+49301999");

    ASSERT_TRUE(server.server.sendEvent(call(5000)));
    ASSERT_TRUE(waitUntil([&] { return textOf(m_controller->callWindow()).contains("+49305000"); }));
    EXPECT_LE(census.mostAlive, 2);
}

// The chat client asks for calls much faster than the GUI thread takes them
// (here from a thread of its own, as the hand-over listener does): the
// requests waiting stay within their bound (shortened here; the program's is
// 100 requests and 1 MiB), with one line; then the GUI thread offers the
// numbers of what waited, and of the next request as usual.
TEST_F(ControllerCallsTest, CallRequestsWaitingForTheGuiThreadAreBounded)
{
    AppLogRecorder log;
    const StoreLimits limits{10, 64u << 10};
    connectController([&limits](QtUiThread::Options& options) { options.callRequests = limits; });
    const auto request = [](int i) {
        const std::wstring number = L"+4930" + std::to_wstring(1000 + i);
        return PhoneCollection{{0, number}, {1, number + L"9"}};
    };
    const int flood = int(limits.entries) * 10;
    std::thread listener([&] {
        for (int i = 0; i < flood; ++i)
            m_controller->makeCall(request(i));
    });
    listener.join();
    const PendingGuiEvents& pending = m_controller->pendingCallRequests();
    EXPECT_EQ(pending.pending(), limits.entries);
    EXPECT_EQ(log.count("PendingGuiEvents::admit; 10 call requests of "), 1u);
    EXPECT_EQ(log.count("the call to +49301010 is dropped"), 1u);
    EXPECT_EQ(log.count("is dropped"), 1u);

    const auto offered = [this] {
        QStringList texts;
        if (QtPhones* phones = m_controller->phonesDialog())
            for (QAbstractButton* button : phones->findChildren<QAbstractButton*>())
                texts << button->text();
        return texts.join(' ');
    };
    ASSERT_TRUE(waitUntil([&] { return pending.pending() == 0; }));
    EXPECT_TRUE(offered().contains("+49301009")) << offered().toStdString();
    m_controller->makeCall(request(flood));
    ASSERT_TRUE(waitUntil([&] { return offered().contains("+49301100"); }));
    EXPECT_EQ(log.count("is dropped"), 1u);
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
    startLogin(server.port());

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

// A call handed over by the chat client whose binding, or the call itself,
// the server does not answer: both wait on a thread of their own, binding
// first, and a call that rings meanwhile is handled at once. The program's
// end stops them. The hand-over comes as a second copy of the program sends
// it; the server's side runs on a thread of the test's, which sees whether
// the ring is handled while the GUI thread runs its events, and lets go of a
// GUI thread that waits for the server (only a fault makes one wait).
TEST_F(ControllerCallsTest, ACallRingsThroughWhileAHandedOverCallWaitsForTheServer)
{
    m_plugins.emplace();
    m_plugins->loadPlugin(lynctest::fakePluginInfo());
    ASSERT_TRUE(m_plugins->isPluginLoaded(1)) << lynctest::fakePluginPath().toStdString();
    const struct
    {
        const char* name;
        const char* withheld;
    } cases[] = {
        {"the binding's answer withheld", "<AssignDevice"},
        {"the call's answer withheld", "<MakeCall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool bindingAnswered = std::strcmp(c.withheld, "<AssignDevice") != 0;
        m_server.setResponder([bindingAnswered](const FakeServer::Frame& frame) -> std::optional<std::string> {
            if (bindingAnswered && frame.body.find("<AssignDevice") != std::string::npos)
                return std::string(login_test::BindAccepted);
            return std::nullopt;
        });
        m_launcher.launches.clear();
        m_launcher.started.clear();
        connectController([this](QtUiThread::Options& options) { options.plugins = &*m_plugins; });
        ASSERT_TRUE(waitUntil([this] { return m_controller->lyncLink()->isListening(); }));

        bool handedOver = false;
        bool asked = false;
        bool launched = false;
        std::atomic<bool> done{false};
        std::thread server([&] {
            const std::unique_ptr<platform::NamedEvent> event =
                platform::NamedEvent::open(AppConstants::HandoverEventName);
            handedOver = event && LyncHandover::writeRequest(QStringLiteral("sip:alice@example.com"), *event);
            asked = handedOver && m_server.waitForFrameContaining(c.withheld).has_value();
            if (asked && m_server.sendEvent(ringingCall(1)))
                launched = m_launcher.started.waitFor(1, 10s);
            if (!launched)
                m_server.closeClient();
            done = true;
        });
        const bool ended = waitUntil([&done] { return done.load(); }, 60000);
        server.join();
        ASSERT_TRUE(ended);
        ASSERT_TRUE(handedOver);
        ASSERT_TRUE(asked);
        ASSERT_TRUE(launched) << "the ring was not handled while the handed-over call waited";
        EXPECT_EQ(m_launcher.launches.front().arguments[1], "+49301");
        if (!bindingAnswered) {
            EXPECT_FALSE(m_server.waitForFrameContaining("<MakeCall", 0ms).has_value());
        }
        m_controller.reset();
        ASSERT_TRUE(m_server.waitForDisconnect());
    }
}

// Calls handed over while one waits for the server are placed after it, one
// after another in the order they came, each after its binding. Past the
// bound (shortened here; the program's is 100 calls and 1 MiB) a call is
// dropped, with one line, and counted once at most half the bound waits.
TEST_F(ControllerCallsTest, HandedOverCallsArePlacedInTheOrderTheyCameWithinTheirBound)
{
    AppLogRecorder log;
    const StoreLimits limits{5, 1u << 20};
    // The first call's answer waits for the test; every other request is answered.
    m_server.setResponder([](const FakeServer::Frame& frame) -> std::optional<std::string> {
        if (frame.body.find("<AssignDevice") != std::string::npos)
            return std::string(login_test::BindAccepted);
        const std::string number = calledNumberOf(frame.body);
        if (number.empty() || number == "+49300")
            return std::nullopt;
        return makeCallAnswer(number);
    });
    connectController([&limits](QtUiThread::Options& options) { options.handoverCalls = limits; });
    const auto number = [](int i) { return QStringLiteral("+4930%1").arg(i); };
    m_controller->makeCallPhone(number(0));
    const std::optional<FakeServer::Frame> first = m_server.waitForFrameContaining("<MakeCall");
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(calledNumberOf(first->body), "+49300");

    const int more = int(limits.entries) + 2;
    for (int i = 1; i <= more; ++i)
        m_controller->makeCallPhone(number(i));
    EXPECT_EQ(log.count("HandoverCallPlacer::request; 5 handed-over calls of "), 1u);
    EXPECT_EQ(log.count("the call to +49306 is dropped"), 1u);
    EXPECT_EQ(log.count("is dropped"), 1u);

    ASSERT_TRUE(m_server.sendFrame(first->invokeId, makeCallAnswer("+49300")));
    // A call handed over once the last one waiting was placed comes next: a
    // dropped one placed all the same would come before it.
    const int last = 100;
    const std::vector<std::string> requests =
        requestsUpToTheCallTo(m_server, number(last).toStdString(), [&](const std::string& called) {
            if (called == number(int(limits.entries)).toStdString())
                m_controller->makeCallPhone(number(last));
        });
    std::vector<std::string> expected;
    for (int i = 1; i <= int(limits.entries); ++i) {
        expected.push_back("bind");
        expected.push_back(number(i).toStdString());
    }
    expected.push_back("bind");
    expected.push_back(number(last).toStdString());
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(log.count("HandoverCallPlacer::run; at most half the bound of handed-over calls waits again: 2 were "
                        "dropped while it was full"),
              1u);
}

// Handed-over calls still waiting at logout would each run against the
// closed connection, its binding failing without a reason: they are dropped
// with one line. The one being placed ends with the connection: counted in
// that line when the logout cut off its binding (its call is never asked
// for), with no error line of its own; not when its call was asked for.
// After the next login a call is placed as usual, alone.
TEST_F(ControllerCallsTest, HandedOverCallsWaitingAtLogoutAreDroppedWithOneLine)
{
    const struct
    {
        const char* name;
        const char* withheld; // the request of the first call left unanswered
        const char* dropped;
    } cases[] = {
        {"the call's answer withheld", "<MakeCall", "QtUiThread::logoutSlot; 5 handed-over calls dropped at logout"},
        {"the binding's answer withheld", "<AssignDevice",
         "QtUiThread::logoutSlot; 6 handed-over calls dropped at logout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppLogRecorder log;
        // Calls are never answered; bindings are, except before the logout
        // when the binding's answer is withheld.
        auto loggedOut = std::make_shared<std::atomic<bool>>(false);
        const bool withholdBinding = std::string(c.withheld) == "<AssignDevice";
        m_server.setResponder([=](const FakeServer::Frame& frame) -> std::optional<std::string> {
            if (frame.body.find("<AssignDevice") != std::string::npos && (!withholdBinding || loggedOut->load()))
                return std::string(login_test::BindAccepted);
            return std::nullopt;
        });
        connectController();
        ASSERT_FALSE(HasFatalFailure());
        const auto number = [](int i) { return QStringLiteral("+4930%1").arg(i); };
        m_controller->makeCallPhone(number(0));
        ASSERT_TRUE(m_server.waitForFrameContaining(c.withheld).has_value());
        for (int i = 1; i <= 5; ++i)
            m_controller->makeCallPhone(number(i));

        loggedOut->store(true);
        m_controller->logoutSlot();
        ASSERT_TRUE(m_server.waitForDisconnect());
        connectClient();
        ASSERT_FALSE(HasFatalFailure());
        m_controller->makeCallPhone(number(9));
        // The calls are placed one after another: once this one is asked for,
        // every one before it has ended.
        const std::vector<std::string> requests = requestsUpToTheCallTo(m_server, number(9).toStdString());
        EXPECT_EQ(requests, (std::vector<std::string>{"bind", number(9).toStdString()}));
        EXPECT_EQ(log.count(c.dropped), 1u);
        EXPECT_EQ(log.count("handed-over calls dropped"), 1u);
        EXPECT_EQ(log.count("Error set agent due to="), 0u);
        m_controller.reset();
        ASSERT_TRUE(m_server.waitForDisconnect());
    }
}

// A burst of call events that waited for the GUI thread and held more than
// 1 MiB: the heap is given back once, after the burst's last event was
// handled and off the GUI thread, which handles the next call while the trim
// still runs.
TEST_F(ControllerCallsTest, TheHeapIsGivenBackAfterTheBurstsLastEventOffTheGuiThread)
{
    AppLogRecorder log;
    std::mutex mutex;
    std::condition_variable changed;
    int trims = 0;
    bool trimmedOnGuiThread = false;
    bool letGo = false;
    QThread* const gui = QThread::currentThread();
    connectController([&](QtUiThread::Options& options) {
        options.heapTrim = [&] {
            APP_LOG << "test trim";
            std::unique_lock<std::mutex> lock(mutex);
            ++trims;
            trimmedOnGuiThread = trimmedOnGuiThread || QThread::currentThread() == gui;
            changed.notify_all();
            // Bounded: a trim on the GUI thread fails the test instead of hanging it.
            changed.wait_for(lock, 30s, [&] { return letGo; });
        };
    });
    // The server's error report marks how far the dispatch thread has come;
    // this thread waits for it without running its event loop.
    ErrorReportMarkers markers(m_controller.get());

    const std::string name(8u << 10, 'N');
    const int burst = 100;
    for (int i = 0; i < burst; ++i)
        ASSERT_TRUE(m_server.sendEvent(ringingCall(i, name)));
    ASSERT_TRUE(m_server.sendEvent(ErrorReportMarkers::Frame));
    ASSERT_TRUE(markers.waitFor(1, 30s));
    const PendingGuiEvents& pending = m_controller->pendingCallEvents();
    EXPECT_GE(pending.bytes(), size_t(1) << 20);

    // The GUI thread runs the burst; the trim begins and is held there.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return trims > 0;
    }));
    EXPECT_EQ(pending.pending(), 0u);
    const int handled = m_launcher.launches.size();
    EXPECT_GT(handled, 0);
    m_rateClock += 3s;
    ASSERT_TRUE(m_server.sendEvent(ringingCall(1000)));
    ASSERT_TRUE(waitUntil([&] { return m_launcher.launches.size() == handled + 1; }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(trims, 1);
        EXPECT_FALSE(trimmedOnGuiThread);
        letGo = true;
        changed.notify_all();
    }
    m_controller.reset();

    // Every launch of the burst came before the trim, the next call's after it.
    const std::vector<std::string> lines = log.messages();
    const size_t trimmed = indexOf(lines, "test trim");
    ASSERT_LT(trimmed, lines.size());
    const auto launched = [](const std::string& line) {
        return line.find("test launcher; started") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(lines.begin(), lines.begin() + std::ptrdiff_t(trimmed), launched), handled);
    EXPECT_EQ(std::count_if(lines.begin() + std::ptrdiff_t(trimmed), lines.end(), launched), 1);
}

} // namespace
