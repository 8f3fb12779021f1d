#include "Shared/Util/CrashAgent.h"

#include "crash/SavedDumpWriterSettings.h"
#include "platform/NamedEvent.h"
#include "platform/SharedMemorySegment.h"
#include "platform/SystemInfo.h"
#include "Shared/Util/CrashReportParams.h"
#include "Shared/Util/MiniDumpWriter.h"
#include "Shared/Util/SharedMemoryImpl.h"
#include "support/AppLogRecorder.h"
#include "support/ChildProcess.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Copies by length, not up to a zero byte, so comparisons cover binary records whole and the
// result does not depend on the buffer staying alive.
QByteArray bytesOf(const SharedBuffer& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

// The test in the handler's place: both lists and the events it owns.
struct TestHandler
{
    // A constructor cannot use the ASSERT macros, so failures gather in ready and each test
    // asserts that right after construction.
    TestHandler()
        : agents(QLatin1String(CrashAgent::SharedMemoryAgentsKey))
        , data(QLatin1String(CrashAgent::SharedMemoryDataKey))
    {
        ready = agents.create(64 * 1024) && data.create(64 * 1024);
        for (const char* name :
             {CrashAgent::DataEventName, CrashAgent::SilentDataEventName, CrashAgent::LifeCycleEventName}) {
            // The result is stored even when create failed; the next line then sees the null
            // pointer and clears ready for good.
            events.push_back(platform::NamedEvent::create(name));
            ready = ready && events.back();
        }
    }
    SharedMemoryImpl agents;
    SharedMemoryImpl data;
    // Held for the whole life of the struct, so the names can be opened while a test runs. Being
    // declared last of the owners, the events are released before the lists.
    std::vector<std::unique_ptr<platform::NamedEvent>> events;
    bool ready = false;
};

// Whether the named event was set since the last look; a zero wait takes it.
bool wasSet(const char* name)
{
    // Opened anew by name on each call, so an event that does not exist gives false just as one
    // that was not set.
    const auto event = platform::NamedEvent::open(name);
    return event && event->wait(0) == platform::NamedEvent::WaitResult::Signalled;
}

// Kills a stand-in handler that an agent started and waits, at most 10 s,
// until it is gone with its lists (it is not our child: no waitpid).
void killHandler(quint32 pid)
{
    // kill() with pid 0 would signal the test's own process group. Callers do pass 0, when the
    // agent found a handler and started none.
    if (pid == 0)
        return;
    // Opened before the kill, so the descriptor keeps meaning this process even if its number is
    // used again afterwards. It becomes readable when the process ends.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // The signal has been sent by now; without a descriptor there is just nothing to wait on.
    if (pidFd < 0)
        return;
    pollfd fd{pidFd, POLLIN, 0};
    // Only an interrupted poll is repeated. A time-out returns 0 and ends the loop as well.
    while (::poll(&fd, 1, 10000) < 0 && errno == EINTR) {
    }
    ::close(pidFd);
}

// The defaults describe a child that was never started, so a failed fork fails the callers' check
// of ended.
struct ChildEnd
{
    pid_t pid = -1;
    bool ended = false;
    int signal = 0; // the signal it died of, 0 when it exited
    int exitCode = -1;
};

// Runs the agent's child program and waits at most 30 s for its end.
ChildEnd runAgentChild(const std::vector<std::string>& arguments)
{
    // Owns the strings that argv points into, so it must not change once argv is filled.
    std::vector<std::string> all = {CRASH_AGENT_CHILD_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    ChildEnd end;
    // The child goes straight to execv or _exit, so neither the test framework nor exit handlers
    // run twice. A failed exec shows as exit code 127.
    end.pid = ::fork();
    if (end.pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (end.pid < 0)
        return end;
    // waitpid has no time-out, so the bounded wait is a poll on a process descriptor.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, end.pid, 0));
    pollfd fd{pidFd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&fd, 1, 30000);
    } while (ready < 0 && errno == EINTR);
    ::close(pidFd);
    // Makes sure the waitpid below returns even for a child that hangs.
    if (ready != 1)
        ::kill(end.pid, SIGKILL);
    int status = 0;
    while (::waitpid(end.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Taken from the poll, not from the status: a child killed here for running too long has
    // signal 9 but ended stays false.
    end.ended = ready == 1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

// Checks that a crashed agent child told the handler: its notice in the data
// list, the data event set, and the life-cycle event only when it started the
// handler itself. Returns the pid of a handler it started, else 0.
quint32 expectHandlerTold(const ChildEnd& end, bool handlerRan)
{
    SharedMemoryImpl data(QLatin1String(CrashAgent::SharedMemoryDataKey));
    SharedMemoryImpl agents(QLatin1String(CrashAgent::SharedMemoryAgentsKey));
    EXPECT_TRUE(data.attach());
    EXPECT_TRUE(agents.attach());
    EXPECT_EQ(data.count(), 1);
    // The notice is the pid as decimal text and a newline: a child with pid 4242 leaves the five
    // bytes "4242\n".
    EXPECT_EQ(bytesOf(data.at(0)), QByteArray::number(end.pid) + '\n');
    EXPECT_TRUE(wasSet(CrashAgent::DataEventName));
    EXPECT_EQ(wasSet(CrashAgent::LifeCycleEventName), !handlerRan);
    // The crashed child ran no destructor, so its entry is still in the agents list and can be
    // looked up by its pid.
    const quint32 handlerPid = findCrashReportParams(agents, static_cast<quint32>(end.pid)).handlerPid;
    EXPECT_EQ(handlerPid != 0, !handlerRan);
    return handlerPid;
}

class CrashAgentTest : public testing::Test
{
protected:
    // Registers under this process's own pid, which is the key the tests use to find the entry
    // again.
    CrashReportParams params(const QString& handlerPath) const
    {
        return CrashReportParams(QStringLiteral("Quorvan Tavo"), 4, static_cast<quint32>(::getpid()),
                                 QStringLiteral("support@quorvan.example"), handlerPath, {m_dir.path()}, QString(),
                                 m_dir.path(), QString(), QString());
    }
    std::unique_ptr<CrashAgent> makeAgent(const QString& handlerPath)
    {
        MiniDumpWriter writer(m_dir.path(), 30, 1, {});
        CrashAgent::Options options;
        options.startWaitMs = 10000;
        return std::make_unique<CrashAgent>(params(handlerPath), writer, options);
    }

    SavedDumpWriterSettings m_writerSettings;
    // Tests keep their agents in local variables, so an agent is gone before this folder and the
    // log recorder are.
    QTemporaryDir m_dir;
    AppLogRecorder m_log;
};

TEST_F(CrashAgentTest, JoinsAHandlerThatRunsAndLeavesItAtExit)
{
    TestHandler handler;
    ASSERT_TRUE(handler.ready);
    auto agent = makeAgent(QStringLiteral(FAKE_CRASH_HANDLER_PATH));

    EXPECT_TRUE(m_log.contains("Shared events already exists, do not start crash handler process."));
    // Pid 0 means that this agent started no handler.
    EXPECT_EQ(agent->params().handlerPid, 0u);
    ASSERT_EQ(handler.agents.count(), 1);
    EXPECT_EQ(bytesOf(handler.agents.at(0)), bytesOf(serializeCrashReportParams(agent->params())));

    // Destroys the agent while the handler's lists are still attached, so the removal of its entry
    // can be counted.
    agent.reset();
    EXPECT_EQ(handler.agents.count(), 0);
    EXPECT_FALSE(m_log.contains("Can not unsubscribe agent"));
    // Only an agent that started the handler ends its life.
    EXPECT_FALSE(wasSet(CrashAgent::LifeCycleEventName));
}

TEST_F(CrashAgentTest, ListsLeftByADeadHandlerStartANewOne)
{
    ChildProcess deadHandler([](const std::function<void(char)>&) {
        // Never detached: _exit leaves the files as a crash would.
        auto* agents = new SharedMemoryImpl(QLatin1String(CrashAgent::SharedMemoryAgentsKey));
        auto* data = new SharedMemoryImpl(QLatin1String(CrashAgent::SharedMemoryDataKey));
        // Exit code 0 stands for both lists made. Without that check the test could pass with no
        // leftovers at all.
        return agents->create(4096) && data->create(4096) ? 0 : 1;
    });
    ASSERT_EQ(deadHandler.exitCode(), 0);
    // The condition under test: the lists were created, yet they no longer count as existing once
    // their maker is dead.
    ASSERT_FALSE(SharedMemoryImpl::exists(QLatin1String(CrashAgent::SharedMemoryAgentsKey)));

    auto agent = makeAgent(QStringLiteral(FAKE_CRASH_HANDLER_PATH));
    const quint32 handlerPid = agent->params().handlerPid;
    EXPECT_NE(handlerPid, 0u);
    EXPECT_FALSE(m_log.contains("Shared events already exists"));
    EXPECT_FALSE(m_log.contains("Unable to attach to shared memory"));
    {
        // The block ends this attachment before the agent is destroyed, so the test itself holds
        // no list by then.
        SharedMemoryImpl agents(QLatin1String(CrashAgent::SharedMemoryAgentsKey));
        ASSERT_TRUE(agents.attach());
        EXPECT_EQ(findCrashReportParams(agents, static_cast<quint32>(::getpid())).handlerPid, handlerPid);
    }

    agent.reset();
    // Asked before the kill, since wasSet would also answer false for an event that had gone with
    // its owner.
    EXPECT_TRUE(wasSet(CrashAgent::LifeCycleEventName));
    killHandler(handlerPid);
}

TEST_F(CrashAgentTest, MissingHandlerIsLoggedAndTheAgentRunsUnregistered)
{
    // Nothing puts a file of this name into the fresh folder, so starting the handler has to fail.
    auto agent = makeAgent(m_dir.filePath(QStringLiteral("QuorvanCrashHandler")));
    EXPECT_TRUE(m_log.contains("Unable to start handler process"));
    EXPECT_EQ(agent->params().handlerPid, 0u);
    EXPECT_TRUE(m_log.contains("Can not attach to shared memory SharedMemoryDataKey"));
    EXPECT_TRUE(m_log.contains("Can not attach to shared memory SharedMemoryAgentsKey"));
    EXPECT_TRUE(m_log.contains("Unable to attach to shared memory"));

    // The destructor still tries to sign off. With no list to search it must log that and return.
    agent.reset();
    EXPECT_TRUE(m_log.contains("Can not find appInfo by processId"));
    EXPECT_TRUE(m_log.contains("Can not unsubscribe agent"));
}

TEST_F(CrashAgentTest, DestructorRestoresThePreviousSignalActions)
{
    struct sigaction mine
    {
    };
    // A lambda without captures converts to a plain function pointer, which gives an address to
    // compare later.
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    struct sigaction previous
    {
    };
    // Installed before the agent is built, so this is the action the agent finds and has to put
    // back.
    ASSERT_EQ(::sigaction(SIGSEGV, &mine, &previous), 0);

    auto agent = makeAgent(m_dir.filePath(QStringLiteral("QuorvanCrashHandler")));
    struct sigaction during
    {
    };
    ::sigaction(SIGSEGV, nullptr, &during);
    // On Linux sa_handler and sa_sigaction share storage, so this comparison holds for either kind
    // of handler.
    EXPECT_NE(during.sa_handler, mine.sa_handler);
    agent.reset();
    struct sigaction after
    {
    };
    ::sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, mine.sa_handler);
    ::sigaction(SIGSEGV, &previous, nullptr);
}

TEST(CrashAgent, HandlersLogLiesInTheTemporaryFolder)
{
    // One separator of this system, no backslash taken for part of a name.
    EXPECT_EQ(CrashAgent::handlerLogPath(), QDir::tempPath() + QStringLiteral("/QuorvanCrashHandler.log"));
    EXPECT_FALSE(CrashAgent::handlerLogPath().contains(QLatin1Char('\\')));
}

TEST(CrashPush, WaitsForTheListsLockOnlySoLong)
{
    SharedMemoryImpl list(QStringLiteral("Notices"));
    ASSERT_TRUE(list.create(64));
    // Done before the first push, in normal running, as the push itself is meant for a crashing
    // process.
    ASSERT_TRUE(list.prepareCrashPush());
    const QByteArray notice = "4242\n";
    const auto* bytes = reinterpret_cast<const unsigned char*>(notice.constData());

    // A second handle on the same named segment, used to hold the lock against the list.
    platform::SharedMemorySegment holder("Notices");
    ASSERT_TRUE(holder.attach(false));
    ASSERT_TRUE(holder.lock());
    EXPECT_FALSE(list.pushFromCrash(bytes, notice.size(), 20));
    ASSERT_TRUE(holder.unlock());
    EXPECT_EQ(list.count(), 0);

    ASSERT_TRUE(list.pushFromCrash(bytes, notice.size(), 20));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(bytesOf(list.at(0)), notice);
    // A full list refuses and stays as it was.
    const QByteArray big(60, 'x');
    // The lock is free now, so space alone decides: 5 bytes are in the list and 60 more make 65,
    // over its 64.
    EXPECT_FALSE(list.pushFromCrash(reinterpret_cast<const unsigned char*>(big.constData()), big.size(), 20));
    EXPECT_EQ(list.count(), 1);
}

TEST_F(CrashAgentTest, ACrashLeavesOneDumpAndTellsTheHandler)
{
    const auto version = platform::SystemInfo::osVersion();
    ASSERT_TRUE(version);
    // Version 6.8.0 gives "_6.8.0_". The dots are why the patterns below escape this part.
    const QString versionPart =
        QStringLiteral("_%1.%2.%3_").arg(version->major).arg(version->minor).arg(version->build);
    const QString timePart = QStringLiteral("\\d{4}_\\d{2}_\\d{2}-\\d{2}_\\d{2}_\\d{2}_\\d{3}_cr\\.dmp$");
    struct Case
    {
        const char* how;
        int signal;
        bool handlerRuns; // else the agent starts the stand-in
        std::string prefix;
        QString namePattern;
    };
    // The last prefix has 300 characters where Linux file systems commonly allow 255 bytes. Its
    // pattern has neither prefix nor version, only an underscore and the time.
    const Case cases[] = {
        {"segv", SIGSEGV, true, "", "^" + QRegularExpression::escape(versionPart) + timePart},
        {"abort", SIGABRT, false, "", "^" + QRegularExpression::escape(versionPart) + timePart},
        {"segv", SIGSEGV, true, "tavo", "^tavo" + QRegularExpression::escape(versionPart) + timePart},
        // A name longer than a file name may be: the short form, still told.
        {"segv", SIGSEGV, true, std::string(300, 'p'), "^_" + timePart},
    };
    // Numbers a folder and a log for each case, so that exactly one dump can be demanded every
    // time.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " prefix of " + std::to_string(c.prefix.size()));
        const QString dumps = m_dir.filePath(QStringLiteral("dumps%1").arg(round));
        const QString logPath = m_dir.filePath(QStringLiteral("log%1.log").arg(round++));
        ASSERT_TRUE(QDir().mkpath(dumps));
        std::unique_ptr<TestHandler> handler;
        if (c.handlerRuns) {
            handler = std::make_unique<TestHandler>();
            ASSERT_TRUE(handler->ready);
        }

        const ChildEnd end =
            runAgentChild({c.how, QFile::encodeName(dumps).toStdString(), QFile::encodeName(logPath).toStdString(),
                           FAKE_CRASH_HANDLER_PATH, c.prefix});
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.signal, c.signal);

        const QStringList files = QDir(dumps).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
        EXPECT_TRUE(QRegularExpression(c.namePattern).match(files.first()).hasMatch()) << files.first().toStdString();
        const QString dumpPath = QDir(dumps).filePath(files.first());

        // Has to come before killHandler, which may take the lists away.
        const quint32 handlerPid = expectHandlerTold(end, c.handlerRuns);

        const QByteArray log = fileContents(logPath);
        EXPECT_TRUE(log.contains("Vectored crash exception")) << log.toStdString();
        EXPECT_TRUE(log.contains(QFile::encodeName(dumpPath))) << log.toStdString();

        killHandler(handlerPid);
    }
}

TEST_F(CrashAgentTest, ADumpThatCannotBeWrittenIsRemovedLoggedAndTheHandlerStillTold)
{
    TestHandler handler;
    ASSERT_TRUE(handler.ready);
    const QString dumps = m_dir.filePath(QStringLiteral("dumps"));
    const QString logPath = m_dir.filePath(QStringLiteral("crash.log"));
    ASSERT_TRUE(QDir().mkpath(dumps));

    // No prefix argument here, unlike the runs above.
    const ChildEnd end = runAgentChild({"segv-small-files", QFile::encodeName(dumps).toStdString(),
                                        QFile::encodeName(logPath).toStdString(), FAKE_CRASH_HANDLER_PATH});
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.signal, SIGSEGV);

    // Nothing that looks like a dump is left.
    const QStringList files = QDir(dumps).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Hidden entries are listed too, so a half-written file under a dot name would be found.
    EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
    expectHandlerTold(end, true);

    // The failure and its reason, then an empty path: no file named as the dump.
    const QList<QByteArray> lines = fileContents(logPath).split('\n');
    const QByteArray marker = "ProxySelector::operator <<; ";
    QList<QByteArray> records;
    for (const QByteArray& line : lines) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            records.append(line.mid(at + marker.size()));
    }
    // Compares whole records, not parts of them, so extra text after "reason=" would count as
    // missing.
    const int failed = records.indexOf("MiniDumpWriteDump failed, reason=");
    ASSERT_GE(failed, 0) << lines.join('\n').toStdString();
    // Guards the two index accesses below.
    ASSERT_LT(failed + 2, records.size());
    EXPECT_EQ(records[failed + 1], "File too large");
    EXPECT_EQ(records[failed + 2], "");
    EXPECT_LT(records.indexOf("Vectored crash exception"), failed);
    EXPECT_FALSE(fileContents(logPath).contains(".dmp"));
    // The file could be created; it was the writing that failed.
    EXPECT_FALSE(fileContents(logPath).contains("CreateFile failed"));
}

} // namespace
