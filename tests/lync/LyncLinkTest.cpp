/*
 * Checks the first copy's side of the Lync link: a request passes through shared memory and a
 * named event to the listener, then to a fake plug-in that resolves the contact to phone numbers,
 * and ends in a callback. The tests drive this with real child processes, with LyncLink or
 * LyncListener alone, and through the QtUiThread controller. setUp() makes the plug-in instance
 * and starts the listener, release() gives up the instance but keeps the listener, and stop() ends
 * both. Much of the checking reads the order or the absence of log lines, so it matters when a
 * recorder is created.
 */
#include "app/core/LyncLink.h"

#include "app/core/AppConstants.h"
#include "app/core/LyncHandover.h"
#include "app/core/LyncListener.h"
#include "app/QtUiThread.h"
#include "LyncTestSupport.h"
#include "platform/NamedEvent.h"
#include "platform/ProcessList.h"
#include "platform/RuntimeName.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/SharedBuffer.h"
#include "Shared/Util/SharedMemoryImpl.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"
#include "support/AppLogRecorder.h"
#include "support/ChildProcess.h"
#include "support/StandInProgram.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>

using namespace std::chrono_literals;

namespace {

// Whether shared memory exists under this key tells whether a hand-over channel is up: it appears
// with the listener and has to be gone once the listener stops.
const QString ChannelKey = QString::fromLatin1(AppConstants::HandoverSharedMemoryKey);

// A link on the fake plug-in that records the calls it is asked for.
class LinkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugins.loadPlugin(lynctest::fakePluginInfo());
        // A failed ASSERT in SetUp skips the test body, so the tests can rely on the plug-in being
        // loaded. The message names the path that was tried.
        ASSERT_TRUE(plugins.isPluginLoaded(1)) << lynctest::fakePluginPath().toStdString();
    }

    // The lambdas write to the fixture's mailboxes. A link is a local of the test body, so it is
    // gone before the fixture and its mailboxes are.
    LyncLink::Callbacks callbacks()
    {
        LyncLink::Callbacks result;
        result.callRequested = [this](const PhoneCollection& phones) { calls.put(lynctest::numbersOf(phones)); };
        result.callFailed = [this](const QString& error) { failures.put(error); };
        return result;
    }

    // What a second copy does, from this process.
    static bool request(const QString& contact)
    {
        // open() gives null when no listener has created the event, and the request then counts as
        // not made.
        std::unique_ptr<platform::NamedEvent> event = platform::NamedEvent::open(AppConstants::HandoverEventName);
        return event && LyncHandover::writeRequest(contact, *event);
    }

    PluginManager plugins;
    Mailbox<std::vector<std::wstring>> calls;
    Mailbox<QString> failures;
};

QString decodedPath(const char* path)
{
    return QString::fromStdWString(WinUtil::DecodePath(TextConvert::fromUtf8(path)));
}

// The same request as in LinkFixture, for tests that run without that fixture.
bool sendRequest(const QString& contact)
{
    std::unique_ptr<platform::NamedEvent> event = platform::NamedEvent::open(AppConstants::HandoverEventName);
    return event && LyncHandover::writeRequest(contact, *event);
}

// qWaitFor runs the event loop between its checks. The controller's queued slots run on this
// thread, so a plain sleep would keep the awaited line from being written.
bool waitForLog(const AppLogRecorder& log, const std::string& fragment)
{
    return QTest::qWaitFor([&] { return log.contains(fragment); }, 10000);
}

} // namespace

TEST(LyncLinkProcesses, ASecondCopyHandsItsContactToTheFirst)
{
    // Forked before this process starts threads of its own.
    ChildProcess secondCopy([](const std::function<void(char)>& tell) {
        // The child reports that it is ready and then blocks until the parent's 'g', so it hands
        // over only after the link is set up. Its exit code is 0 when forward() succeeded.
        tell('r');
        ChildProcess::waitForParent();
        return LyncHandover::forward(QStringLiteral("/call Contacts=<sip:bob@example.com>,<sip:alice@example.com>"))
                   ? 0
                   : 1;
    });
    ASSERT_TRUE(secondCopy.started());
    ASSERT_EQ(secondCopy.hear(), 'r');

    PluginManager plugins;
    plugins.loadPlugin(lynctest::fakePluginInfo());
    Mailbox<PhoneCollection> calls;
    LyncLink::Callbacks callbacks;
    callbacks.callRequested = [&](const PhoneCollection& phones) { calls.put(phones); };
    LyncLink link(plugins, callbacks);
    // The channel has to be absent first, or finding it after setUp() would prove nothing.
    EXPECT_FALSE(SharedMemoryImpl::exists(ChannelKey));
    ASSERT_TRUE(link.setUp());
    EXPECT_TRUE(SharedMemoryImpl::exists(ChannelKey));

    secondCopy.tell('g');
    EXPECT_EQ(secondCopy.exitCode(), 0);
    ASSERT_TRUE(calls.waitFor(1));
    const PhoneCollection phones = calls.values().front();
    // The three numbers belong to bob, the first contact on the command line. The number of alice,
    // +4930123456 in other tests, must not appear, because just the first contact is handed over.
    ASSERT_EQ(phones.size(), 3u);
    EXPECT_EQ(lynctest::numbersOf(phones), (std::vector<std::wstring>{L"201", L"+491701234567", L"+4930999"}));
    EXPECT_EQ(phones[1].type, 1);

    link.stop();
    EXPECT_FALSE(SharedMemoryImpl::exists(ChannelKey));

    // The second copy wrote to its own log only.
    QFile handoverLog(decodedPath(AppConstants::HandoverLogPath));
    ASSERT_TRUE(handoverLog.open(QIODevice::ReadOnly));
    const QByteArray text = handoverLog.readAll();
    EXPECT_TRUE(text.contains("CmdLine is = /call Contacts=<sip:bob@example.com>,<sip:alice@example.com>"));
    EXPECT_TRUE(text.contains("Contact handed over=sip:bob@example.com"));
    // The logged command line holds alice's address too, but there a '>' follows it. With the line
    // break the search matches only a line that ends in the address, as a hand-over entry would.
    EXPECT_FALSE(text.contains("sip:alice@example.com\n"));
    EXPECT_FALSE(QFile::exists(decodedPath(AppConstants::LogPath)));
}

TEST(LyncLinkProcesses, AFirstCopyKilledLeavesNothingThatBlocksTheNextStart)
{
    ChildProcess firstCopy([](const std::function<void(char)>& tell) {
        LyncListener listener([](const QString&) {});
        // 'o' means that the listener runs and owns the channel, 'x' that one of the two failed.
        // The child then stays alive, holding the channel, until it is killed.
        tell(listener.start() && listener.ownsChannel() ? 'o' : 'x');
        ChildProcess::waitForParent();
        return 0;
    });
    ASSERT_TRUE(firstCopy.started());
    ASSERT_EQ(firstCopy.hear(), 'o');
    EXPECT_TRUE(SharedMemoryImpl::exists(ChannelKey));

    // A killed process runs no destructors, so the channel has to disappear through its owner's
    // death alone.
    firstCopy.kill();
    EXPECT_FALSE(SharedMemoryImpl::exists(ChannelKey));

    Mailbox<QString> requests;
    LyncListener listener([&](const QString& contact) { requests.put(contact); });
    ASSERT_TRUE(listener.start());
    // Ownership shows that the new listener made the channel itself and did not join a leftover
    // one.
    EXPECT_TRUE(listener.ownsChannel());
    std::unique_ptr<platform::NamedEvent> event = platform::NamedEvent::open(AppConstants::HandoverEventName);
    ASSERT_TRUE(event);
    EXPECT_TRUE(LyncHandover::writeRequest(QStringLiteral("sip:alice@example.com"), *event));
    ASSERT_TRUE(requests.waitFor(1));
    EXPECT_EQ(requests.values().front(), QStringLiteral("sip:alice@example.com"));
}

TEST(LyncLinkProcesses, TheChatClientIsFoundUnderItsWatchedNames)
{
    // Other tests may run a stand-in of their own meanwhile: any one found
    // must carry a watched name.
    for (const char* watched : {"zavudidiredo.exe", "lync.exe"}) {
        SCOPED_TRACE(watched);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        StandInProgram standIn(folder, QString::fromLatin1(watched));
        ASSERT_GT(standIn.pid(), 0);
        const int found = LyncLink::findLyncProcess();
        ASSERT_NE(found, -1);
        const std::string path = platform::ProcessList::executablePath(found);
        // The part after the last slash. Without a slash rfind gives npos, and npos + 1 wraps to
        // 0, which keeps the whole string.
        const std::string fileName = path.substr(path.rfind('/') + 1);
        EXPECT_TRUE(fileName == "zavudidiredo.exe" || fileName == "lync.exe") << path;
    }
    QTemporaryDir folder;
    StandInProgram otherCase(folder, QStringLiteral("Lync.exe"));
    ASSERT_GT(otherCase.pid(), 0);
    EXPECT_NE(platform::ProcessList::findByExecutableName(LyncLink::lyncProcessNames()), otherCase.pid());
}

TEST_F(LinkFixture, EveryRecordOfOneWakeUpIsItsOwnRequestInOrder)
{
    LyncLink link(plugins, callbacks());
    ASSERT_TRUE(link.setUp());

    // Both land before the listener wakes: one signal for two records.
    SharedMemoryImpl list(ChannelKey);
    // The listener has already made the list, so the test attaches to it. It pushes directly
    // because writeRequest() would signal after each record.
    ASSERT_TRUE(list.attach());
    const QByteArray first("sip:alice@example.com");
    const QByteArray second("sip:bob@example.com");
    ASSERT_TRUE(list.push(SharedBuffer(first.constData(), first.size())));
    ASSERT_TRUE(list.push(SharedBuffer(second.constData(), second.size())));
    std::unique_ptr<platform::NamedEvent> event = platform::NamedEvent::open(AppConstants::HandoverEventName);
    // One signal for two records: the listener has to empty the list on a wake-up, since no second
    // signal follows.
    ASSERT_TRUE(event && event->set());

    ASSERT_TRUE(calls.waitFor(2));
    const auto values = calls.values();
    // The first record, alice, has to come out first; 201 is the first of bob's numbers.
    EXPECT_EQ(values[0], std::vector<std::wstring>{L"+4930123456"});
    EXPECT_EQ(values[1].front(), L"201");
    EXPECT_EQ(list.count(), 0);
}

TEST_F(LinkFixture, UnresolvedAndFailingContactsAreReportedAndTheListenerGoesOn)
{
    LyncLink link(plugins, callbacks());
    ASSERT_TRUE(link.setUp());
    AppLogRecorder log;

    ASSERT_TRUE(request(QStringLiteral("sip:nobody@example.com")));
    ASSERT_TRUE(request(QStringLiteral("sip:fail@example.com")));
    ASSERT_TRUE(request(QStringLiteral("sip:j\u00f6rg@example.com")));

    // The contacts are handled in order, so the call for the third one means that the first two
    // are finished and their log lines are written.
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.values(), (std::vector<std::vector<std::wstring>>{{L"555"}}));
    // Waits for at least one failure report and does not tell which of the two contacts it came
    // from.
    ASSERT_TRUE(failures.waitFor(1));
    EXPECT_TRUE(log.contains("Unable to resolve phones for contact=sip:nobody@example.com"));
    EXPECT_TRUE(log.contains("Error of resolving phone="));
}

TEST_F(LinkFixture, ARequestMadeWhileReleasedIsNeverDialled)
{
    LyncLink link(plugins, callbacks());
    ASSERT_TRUE(link.setUp());
    const int firstListenerInstance = link.instance();
    // Instance 0 stands for no instance, just as the process id -1 below stands for no chat
    // client.
    EXPECT_NE(firstListenerInstance, 0);

    AppLogRecorder log;
    // Gives up the plug-in instance while the listener and its channel stay.
    link.release();
    EXPECT_EQ(link.instance(), 0);
    EXPECT_EQ(link.lyncProcessId(), -1);
    // The channel stays for second copies; their requests are dropped.
    EXPECT_TRUE(SharedMemoryImpl::exists(ChannelKey));
    ASSERT_TRUE(request(QStringLiteral("sip:alice@example.com")));
    // The drop has to be seen before the link is set up again, or the old request could still
    // reach the new instance and be dialled.
    ASSERT_TRUE(waitForLog(log, "request dropped=sip:alice@example.com"));

    // Relinked: the same listener serves again, once per request.
    ASSERT_TRUE(link.setUp());
    EXPECT_TRUE(link.isListening());
    ASSERT_TRUE(request(QStringLiteral("sip:bob@example.com")));
    ASSERT_TRUE(calls.waitFor(1));
    ASSERT_TRUE(request(QStringLiteral("sip:j\u00f6rg@example.com")));
    ASSERT_TRUE(calls.waitFor(2));
    const auto values = calls.values();
    // Two calls for three requests: the one made while released is missing, and a second listener
    // left running could have added more.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].front(), L"201");
    EXPECT_EQ(values[1].front(), L"555");
    // One open instance shows that release() closed the first one before setUp() made another.
    EXPECT_EQ(lynctest::hook<FakeLyncOpenInstancesFn>(plugins, FAKE_LYNC_OPEN_INSTANCES)(), 1);
}

TEST_F(LinkFixture, AReloadServesRequestsAgain)
{
    LyncLink link(plugins, callbacks());
    ASSERT_TRUE(link.setUp());
    // reload() takes the set-up step from the caller and runs it once the plug-in is loaded again;
    // the result is Linked when the link is up afterwards.
    EXPECT_EQ(link.reload([&link] { link.setUp(); }), LyncLink::ReloadResult::Linked);
    EXPECT_TRUE(plugins.isPluginLoaded(1));
    EXPECT_TRUE(link.isReady());
    EXPECT_TRUE(link.isListening());
    ASSERT_TRUE(request(QStringLiteral("sip:alice@example.com")));
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.values().front(), std::vector<std::wstring>{L"+4930123456"});
}

TEST(LyncLinkReload, AFailedReloadLeavesThePluginUnloadedUntilLoadedFromItsSavedDescription)
{
    // The plug-in from a copy that can be taken away and brought back.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PluginInfo info = lynctest::fakePluginInfo();
    info.path = folder.filePath(QStringLiteral("libcopy.so"));
    ASSERT_TRUE(QFile::copy(lynctest::fakePluginPath(), info.path));
    PluginManager plugins;
    plugins.loadPlugin(info);
    // The callbacks are empty because this test makes no requests.
    LyncLink link(plugins, LyncLink::Callbacks());
    ASSERT_TRUE(link.setUp());

    // Whether or not the loader really unmaps the library on unload, the
    // reload cannot make an instance: the file is gone, and a library kept
    // resident fails its next instance.
    ASSERT_TRUE(QFile::remove(info.path));
    // The hook is looked up in the loaded plug-in, so it has to be called before reload() unloads
    // it. Removing the file does not disturb a library that is already mapped.
    lynctest::hook<FakeLyncFailNextCreateFn>(plugins, FAKE_LYNC_FAIL_NEXT_CREATE)();
    AppLogRecorder log;
    // Which failure is returned depends on whether the loader kept the library, so the test checks
    // only that the link was not made.
    EXPECT_NE(link.reload([&link] { link.setUp(); }), LyncLink::ReloadResult::Linked);
    EXPECT_TRUE(log.contains("unable to load plugin right now, wait till it available"));
    EXPECT_FALSE(plugins.isPluginLoaded(1));
    EXPECT_FALSE(link.isReady());
    EXPECT_FALSE(link.isListening());
    // Unlike release(), a failed reload takes the listener and its channel down too.
    EXPECT_FALSE(SharedMemoryImpl::exists(ChannelKey));

    ASSERT_TRUE(QFile::copy(lynctest::fakePluginPath(), info.path));
    // No description is passed: the one from the first load is used again, so it is enough that
    // the file is back at its old path. Setting up the link remains a separate step.
    EXPECT_TRUE(link.loadSavedPlugin());
    ASSERT_TRUE(link.setUp());
    EXPECT_TRUE(link.isListening());
    EXPECT_TRUE(SharedMemoryImpl::exists(ChannelKey));
}

TEST_F(LinkFixture, ReleaseWaitsForARunningResolveOnItsInstance)
{
    LyncLink link(plugins, callbacks());
    ASSERT_TRUE(link.setUp());
    ASSERT_TRUE(request(QStringLiteral("sip:slow@example.com")));
    // Waits until the resolve is inside the plug-in, so that release() meets a call in progress.
    ASSERT_EQ(lynctest::hook<FakeLyncWaitSlowCallFn>(plugins, FAKE_LYNC_WAIT_SLOW_CALL)(10000), 1);

    std::atomic<bool> releasing{false};
    std::atomic<bool> finishedBeforeReturn{false};
    std::atomic<bool> wasFinished{false};
    // release() blocks until the resolve ends, and this thread has to end it, so the release runs
    // on another thread.
    auto released = std::async(std::launch::async, [&] {
        releasing = true;
        link.release();
        wasFinished = finishedBeforeReturn.load();
    });
    ASSERT_TRUE(waitUntil([&] { return releasing.load(); }));
    // Set before the resolve is let go. In the other order release() could return before the flag
    // was true, and a correct run would fail.
    finishedBeforeReturn = true;
    lynctest::hook<FakeLyncFinishSlowCallFn>(plugins, FAKE_LYNC_FINISH_SLOW_CALL)();
    ASSERT_EQ(released.wait_for(10s), std::future_status::ready);
    // The resolve still ran, so the release cannot have returned before it finished.
    EXPECT_TRUE(wasFinished.load());
    // The resolve that was under way still delivers its number, although the link was being
    // released.
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.values().front(), std::vector<std::wstring>{L"999"});
    EXPECT_EQ(lynctest::hook<FakeLyncOpenInstancesFn>(plugins, FAKE_LYNC_OPEN_INSTANCES)(), 0);
}

TEST_F(LinkFixture, WithoutAWorkingEventNoListenerRunsButTheInstanceIsMade)
{
    // Something that is no event, and cannot be replaced, holds the name.
    const auto path = platform::RuntimeName::path(AppConstants::HandoverEventName, ".event");
    ASSERT_TRUE(path);
    const QString blocker = QString::fromStdString(*path);
    // mkpath cannot make a folder where a file stands, so a leftover event file is removed first.
    QFile::remove(blocker);
    // A folder with something inside cannot be opened as the event's file, nor be deleted by a
    // simple remove.
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/inside")));
    struct Cleanup
    {
        QString path;
        // Declared before the link, so the folder is cleared after the link is gone, also when the
        // test ends early, and later tests can use the event name again.
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup{blocker};

    AppLogRecorder log;
    LyncLink link(plugins, callbacks());
    // True reports the instance alone; whether requests can arrive has to be asked with
    // isListening().
    EXPECT_TRUE(link.setUp());
    EXPECT_NE(link.instance(), 0);
    EXPECT_FALSE(link.isListening());
    EXPECT_TRUE(log.contains("unable to create the hand-over event="));
    link.stop();
    EXPECT_EQ(link.instance(), 0);
}

TEST(LyncListenerThread, RefusesToStopItselfAndStopsWhenAskedFromOutside)
{
    AppLogRecorder log;
    // The handler needs the listener in order to stop it. The pointer is set before start(), so
    // the thread finds it filled in.
    LyncListener* self = nullptr;
    Mailbox<QString> requests;
    LyncListener listener([&](const QString& contact) {
        // A thread that waits for its own end would wait forever, so stop() has to refuse here and
        // return.
        self->stop();
        requests.put(contact);
    });
    self = &listener;
    ASSERT_TRUE(listener.start());
    ASSERT_TRUE(sendRequest(QStringLiteral("sip:a@x.com")));
    ASSERT_TRUE(requests.waitFor(1));
    EXPECT_TRUE(log.contains("refused on the listener thread itself"));
    EXPECT_TRUE(listener.isRunning());
    // A second request has to be served as well, which shows that the refused stop left the
    // listener working.
    ASSERT_TRUE(sendRequest(QStringLiteral("sip:b@x.com")));
    ASSERT_TRUE(requests.waitFor(2));

    listener.stop();
    EXPECT_FALSE(listener.isRunning());
    EXPECT_FALSE(listener.ownsChannel());
    EXPECT_FALSE(SharedMemoryImpl::exists(ChannelKey));
    // open() giving null shows that the event's name goes with the listener, so a second copy
    // finds no one to signal.
    EXPECT_EQ(platform::NamedEvent::open(AppConstants::HandoverEventName), nullptr);
}

TEST(LyncListenerThread, StopsRightAfterStart)
{
    // A stop that comes before the thread has begun must not wait for it.
    for (int i = 0; i < 100; ++i) {
        // Each round builds a new listener, so a stop that left its channel behind could also show
        // up in the next start. The many rounds vary how far the thread has got when stop() comes.
        LyncListener listener([](const QString&) {});
        ASSERT_TRUE(listener.start());
        listener.stop();
        ASSERT_FALSE(listener.isRunning());
    }
}

namespace {

// The link as the controller drives it: the fake plug-in, loaded from a copy
// that this fixture also holds open, so that the plug-in's test state
// outlives the controller's unloading and loading it again.
class ControllerLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pinned.load(lynctest::fakePluginPath().toStdString())) << pinned.errorText();
        plugins.loadPlugin(lynctest::fakePluginInfo());
        ASSERT_TRUE(plugins.isPluginLoaded(1));
    }

    // The controller holds a pointer to the plug-in manager, so it goes first, also after a failed
    // ASSERT.
    void TearDown() override { controller.reset(); }

    void startController(int checkIntervalMs = 3000)
    {
        QtUiThread::Options options;
        // Keeps the controller from starting a login, which these tests do not need.
        options.beginLogin = false;
        options.lyncCheckIntervalMs = checkIntervalMs;
        options.plugins = &plugins;
        controller = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
        // The queued set-up of the link has run once the listener is up.
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller->lyncLink()->isListening(); }, 10000));
    }

    // The chat client reports state through the instance's own thread.
    void reportState(int state)
    {
        // The symbol is taken from the pinned copy. Loading the same path twice gives the same
        // library, so this acts on the state that the controller's plug-in uses.
        auto changeState = reinterpret_cast<FakeLyncChangeStateFn>(pinned.symbol(FAKE_LYNC_CHANGE_STATE));
        ASSERT_NE(changeState, nullptr);
        ASSERT_EQ(changeState(controller->lyncLink()->instance(), state), 0);
    }

    // Index of the first line that holds the fragment, or lines.size() when there is none, so a
    // missing line sorts after every real one.
    static size_t lineOf(const std::vector<std::string>& lines, const std::string& fragment)
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(fragment) != std::string::npos)
                return i;
        return lines.size();
    }

    // Declared first and so destroyed last, which keeps the library mapped until the manager and
    // the controller are gone.
    platform::DynamicLibrary pinned;
    PluginManager plugins;
    std::unique_ptr<QtUiThread> controller;
};

} // namespace

// The chat client restarts (state 3): the link is built again as at start,
// its ready notice shown before "Lync init finished" is written.
TEST_F(ControllerLinkTest, AChatClientRestartBuildsTheLinkAgainWithItsReadyNotice)
{
    // The recorder comes after this, so the "Lync init finished" of the normal start is not taken
    // for that of the restart.
    startController();
    AppLogRecorder log;
    QObject observer;
    // The direct connection writes the notice to the log at the moment it is emitted. A queued one
    // would write it later and break the comparison of line order.
    QObject::connect(
        controller.get(), &QtUiThread::notifyAlertSignal, &observer,
        [](int, const QString& text, int) { APP_LOG << "test; notice=" << text.toStdString(); }, Qt::DirectConnection);
    reportState(3);

    ASSERT_TRUE(waitForLog(log, "Lync init finished"));
    const std::vector<std::string> lines = log.messages();
    const size_t reload = lineOf(lines, "QtUiThread::initLyncReload; try to reload plugin");
    const size_t notice = lineOf(lines, "test; notice=Lync has been initialized and ready for work.");
    const size_t finished = lineOf(lines, "QtUiThread::initLyncConnector; Lync init finished");
    // This one check covers all three lines. With 10 lines a missing notice has index 10, and 10 <
    // finished then fails.
    ASSERT_LT(finished, lines.size());
    EXPECT_LT(reload, notice);
    EXPECT_LT(notice, finished);
    EXPECT_NE(controller->lyncLink()->instance(), 0);
    EXPECT_TRUE(controller->lyncLink()->isListening());
}

// The restarted chat client gives no instance: the reload says why and starts
// the process checker, as the set-up at start does.
TEST_F(ControllerLinkTest, AChatClientRestartWithoutAnInstanceStartsTheChecker)
{
    // The start uses up a successful create first, so the failure ordered below hits the instance
    // made for the restart.
    startController();
    auto failNextCreate = reinterpret_cast<FakeLyncFailNextCreateFn>(pinned.symbol(FAKE_LYNC_FAIL_NEXT_CREATE));
    ASSERT_NE(failNextCreate, nullptr);
    AppLogRecorder log;
    failNextCreate();
    reportState(3);

    // The other lines are checked without waiting, so they have to be written before the checker
    // starts.
    ASSERT_TRUE(waitForLog(log, "QtUiThread::initLyncCheckerSlot; start lync checker"));
    EXPECT_TRUE(log.contains("QtUiThread::initLyncConnector; unable to init Lync connector"));
    EXPECT_TRUE(log.contains("QtUiThread::initPluginSlot; unable to init lync, start lync checker"));
    EXPECT_TRUE(log.contains("QtUiThread::initLyncReload; unable to load plugin right now, wait till it available"));
    EXPECT_FALSE(log.contains("Lync has been initialized"));
    EXPECT_EQ(controller->lyncLink()->instance(), 0);
}

// While no chat client runs, each tick of the checker lists the processes
// and asks nothing of the plug-in.
TEST_F(ControllerLinkTest, TheProcessCheckerDoesNotAskForThePluginOnEveryTick)
{
    // At 20 ms three ticks take about 60 ms; at the default 3000 ms they would take 9 seconds.
    startController(20);
    AppLogRecorder log;
    // Releasing the instance through the controller also starts the process checker. The recorder
    // already runs, so that start is counted below.
    controller->releaseLyncInst();
    ASSERT_TRUE(QTest::qWaitFor(
        [&log] { return log.count("QtUiThread::lyncProcessChecker; lync processchecker active") >= 3; }, 10000));
    EXPECT_EQ(log.count("plugin loaded="), 0u);
    // One start for at least three ticks: the checker repeats by itself and is not started again
    // on each tick.
    EXPECT_EQ(log.count("QtUiThread::initLyncCheckerSlot; start lync checker"), 1u);
}
