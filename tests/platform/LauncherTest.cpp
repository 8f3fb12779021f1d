#include "support/FileModes.h"
#include "support/QtPrinters.h"
#include "support/UrlCatcher.h"
#include "support/WaitUntil.h"

#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVector>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What /proc/<pid>/stat says of a process; state 0 when it is gone.
struct ProcessState
{
    char state = 0;
    int parent = 0;
    int session = 0;
};

ProcessState processState(int pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The command's name may hold blanks and parentheses: the fields start
    // after its last ')'.
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 4 || fields[0].isEmpty())
        return {};
    return {fields[0][0], fields[1].toInt(), fields[3].toInt()};
}

int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Children of this process that ended and nobody reaped.
QVector<int> zombieChildren()
{
    QVector<int> zombies;
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const int pid = name.toInt(&numeric);
        if (!numeric)
            continue;
        const ProcessState process = processState(pid);
        if (process.parent == getpid() && process.state == 'Z')
            zombies.append(pid);
    }
    return zombies;
}

QVector<int> pidsIn(const QString& path)
{
    QFile file(path);
    QVector<int> pids;
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            pids.append(line.toInt());
    }
    return pids;
}

quint64 signalBits(const sigset_t& set)
{
    quint64 bits = 0;
    for (int signal = 1; signal <= 64; ++signal) {
        if (sigismember(&set, signal) == 1)
            bits |= quint64(1) << (signal - 1);
    }
    return bits;
}

class LauncherTest : public ::testing::Test
{
protected:
    LauncherTest()
    {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    ~LauncherTest() override
    {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QString writeFile(const QString& name, const QByteArray& content, QFileDevice::Permissions permissions)
    {
        return filemodes::writeFile(dir.filePath(name), content, permissions);
    }

    QTemporaryDir dir;
    UrlCatcher catcher;
    platform::Launcher launcher;
};

constexpr QFileDevice::Permissions ReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

TEST_F(LauncherTest, StartsTheProgramWithExactlyItsArguments)
{
    const QString out = dir.filePath("argv.txt");
    // The script writes each argument on its own line, then renames the file
    // into place so the test never reads half of it.
    const QString script = writeFile("crm.sh",
                                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out.toUtf8() +
                                         ".tmp\"\nmv \"" + out.toUtf8() + ".tmp\" \"" + out.toUtf8() + "\"\n",
                                     ReadWrite | QFileDevice::ExeOwner);
    const QStringList arguments = {"--name", "x\" ; touch /tmp/pwned #", "$(id)", "a b", "%CrmPassword%"};
    ASSERT_EQ(launcher.startProgram(script, arguments), platform::Launcher::Result::Started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), arguments.join('\n') + '\n');
    EXPECT_TRUE(catcher.urls.isEmpty());
}

TEST_F(LauncherTest, AProgramThatEndsLeavesNoZombieBehind)
{
    // The program says who it is and ends at once; its process-table entry
    // must go without anyone asking for its status.
    const QString out = dir.filePath("pid.txt");
    const QString script = writeFile("quick.sh",
                                     "#!/bin/sh\necho $$ > \"" + out.toUtf8() + ".tmp\"\nmv \"" + out.toUtf8() +
                                         ".tmp\" \"" + out.toUtf8() + "\"\n",
                                     ReadWrite | QFileDevice::ExeOwner);
    ASSERT_EQ(launcher.startProgram(script, {}), platform::Launcher::Result::Started);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(out); }));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    bool ok = false;
    const int pid = file.readAll().trimmed().toInt(&ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(pid, getpid());
    const QString entry = QStringLiteral("/proc/%1").arg(pid);
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(entry); })) << "still in the process table: " << pid;
}

// The program leads a session of its own, blocks what its caller blocked
// (and nothing more), and dies of a broken pipe again although this test
// ignores SIGPIPE. cp, found on PATH, copies its own status, as a shell
// would clear the mask first.
TEST_F(LauncherTest, TheProgramLeadsItsOwnSessionWithTheCallersSignalMask)
{
    const QString out = dir.filePath("status.txt");
    sigset_t usr2;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr2, &before), 0);
    const platform::Launcher::Result result = launcher.startProgram("cp", {"/proc/self/status", out});
    sigset_t callers;
    pthread_sigmask(SIG_SETMASK, &before, &callers);
    ASSERT_EQ(result, platform::Launcher::Result::Started);
    QByteArray status;
    // The status ends with this field; cp writes it in one piece.
    ASSERT_TRUE(waitUntil([&] {
        QFile file(out);
        status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return status.contains("nonvoluntary_ctxt_switches");
    }));

    const auto field = [&](const char* name, int base) {
        for (const QByteArray& line : status.split('\n')) {
            if (line.startsWith(name))
                return line.mid(line.indexOf(':') + 1).trimmed().toULongLong(nullptr, base);
        }
        ADD_FAILURE() << "no " << name;
        return quint64(0);
    };
    EXPECT_EQ(field("NSsid:", 10), field("Pid:", 10));
    EXPECT_EQ(field("SigBlk:", 16), signalBits(callers));
    EXPECT_NE(field("SigBlk:", 16) & (quint64(1) << (SIGUSR2 - 1)), 0u);
    EXPECT_EQ(field("SigIgn:", 16) & (quint64(1) << (SIGPIPE - 1)), 0u);
}

// Programs that keep running cost no thread each, and every one that ends
// leaves nothing in the process table behind it, while a child that other
// code waits for still gets its own status.
TEST_F(LauncherTest, ManyRunningProgramsCostNoThreadAndNoneStaysAZombie)
{
    // Each program holds the FIFO open and waits on it; closing our end,
    // which no program inherits, ends them all.
    const QString fifo = dir.filePath("hold");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Hold
    {
        int fd;
        ~Hold() { close(); }
        void close()
        {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    } hold{::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC)};
    ASSERT_GE(hold.fd, 0);
    const QString pids = dir.filePath("pids");
    const QString program = writeFile(
        "waits.sh", "#!/bin/sh\nexec 3<\"" + fifo.toUtf8() + "\"\necho $$ >> \"" + pids.toUtf8() + "\"\nread x <&3\n",
        ReadWrite | QFileDevice::ExeOwner);
    constexpr int Programs = 100;
    ASSERT_EQ(launcher.startProgram(program, {}), platform::Launcher::Result::Started);
    ASSERT_TRUE(waitUntil([&] { return pidsIn(pids).size() == 1; }));
    const int threads = threadCount();
    for (int i = 1; i < Programs; ++i)
        ASSERT_EQ(launcher.startProgram(program, {}), platform::Launcher::Result::Started) << i;
    ASSERT_TRUE(waitUntil([&] { return pidsIn(pids).size() == Programs; }, 60000)) << pidsIn(pids).size();
    EXPECT_LE(threadCount(), threads) << "with " << Programs << " programs running";

    hold.close();
    QProcess other;
    other.start("/bin/sh", {"-c", "exit 7"});
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 7);

    const QVector<int> launched = pidsIn(pids);
    const auto running = [](int pid) {
        const char state = processState(pid).state;
        return state != 0 && state != 'Z' && state != 'X';
    };
    EXPECT_TRUE(waitUntil([&] { return std::none_of(launched.begin(), launched.end(), running); }, 60000));
    EXPECT_TRUE(waitUntil([] { return zombieChildren().isEmpty(); })) << zombieChildren().size() << " zombies";
}

// Each failure has its kind, for the pop-up, and the system's reason, for the
// log; the kernel's reasons come through the spawn. A file the system cannot
// run is refused, never handed to the desktop's handler.
TEST_F(LauncherTest, FailuresMapToTheirKindsAndReasons)
{
    using Result = platform::Launcher::Result;
    const QString script = writeFile("crm.sh", "#!/bin/sh\n", ReadWrite | QFileDevice::ExeOwner);
    // One argument past the kernel's bound for a single string (128 KiB),
    // in a command line of megabytes.
    const QStringList tooLong = {QString(3 * 1024 * 1024, 'a'), "b"};
    const QString noInterpreter = writeFile("orphan.sh", "#!/no/such/interpreter\n", ReadWrite | QFileDevice::ExeOwner);
    // Not an executable format: the kernel refuses it.
    const QString broken = writeFile("broken",
                                     QByteArray("\x7f"
                                                "ELF garbage",
                                                12),
                                     ReadWrite | QFileDevice::ExeOwner);
    const QString noInterpreterLine = writeFile("notes.txt", "call back at 5\n", ReadWrite | QFileDevice::ExeOwner);
    const QString notExecutable = writeFile("crm-no-x.sh", "#!/bin/sh\n", ReadWrite);
    ASSERT_TRUE(QDir(dir.path()).mkdir("crm.d"));
    // A program that is being written: exec refuses it while it is open.
    const QString busy = writeFile("busy.sh", "#!/bin/sh\n", ReadWrite | QFileDevice::ExeOwner);
    QFile writing(busy);
    ASSERT_TRUE(writing.open(QIODevice::WriteOnly | QIODevice::Append));
    const struct
    {
        const char* name;
        std::function<Result()> launch;
        Result expected;
        QString reason;
    } cases[] = {
        {"no program", [&] { return launcher.startProgram("", {}); }, Result::FileNotFound,
         "No such file or directory"},
        {"missing path", [&] { return launcher.startProgram(dir.filePath("missing"), tooLong); }, Result::FileNotFound,
         "No such file or directory"},
        {"not on PATH", [&] { return launcher.startProgram("no-such-program-quorvan", {}); }, Result::FileNotFound,
         "No such file or directory"},
        {"missing document", [&] { return launcher.openUrl(QUrl::fromLocalFile(dir.filePath("missing.pdf"))); },
         Result::FileNotFound, "No such file or directory"},
        {"argument list too long", [&] { return launcher.startProgram(script, tooLong); }, Result::ArgumentsTooLong,
         "Argument list too long"},
        {"missing interpreter", [&] { return launcher.startProgram(noInterpreter, {}); }, Result::FileNotFound,
         "No such file or directory"},
        {"no executable format", [&] { return launcher.startProgram(broken, {}); }, Result::NotAProgram,
         "Exec format error"},
        {"text with the execute bit", [&] { return launcher.startProgram(noInterpreterLine, {"x"}); },
         Result::NotAProgram, "Exec format error"},
        {"a folder", [&] { return launcher.startProgram(dir.filePath("crm.d"), {}); }, Result::NotAProgram,
         "Is a directory"},
        {"no execute bit",
         [&] {
             return launcher.startProgram(notExecutable, {"--id", "1"});
         },
         Result::AccessDenied, "Permission denied"},
        {"open for writing", [&] { return launcher.startProgram(busy, {}); }, Result::FileBusy, "Text file busy"},
        // Nothing known beyond the result.
        {"no address", [&] { return launcher.openUrl(QUrl()); }, Result::Failed, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.launch(), c.expected) << c.name;
        EXPECT_EQ(launcher.failureReason(), c.reason) << c.name;
    }

    if (geteuid() != 0) {
        // Executable for others, not for this user.
        const QString foreign = writeFile("foreign.sh", "#!/bin/sh\n", ReadWrite | QFileDevice::ExeOther);
        EXPECT_EQ(launcher.startProgram(foreign, {}), Result::AccessDenied);
        EXPECT_EQ(launcher.failureReason(), "Permission denied");
        const QString secret = writeFile("secret.pdf", "x", QFileDevice::WriteOwner);
        EXPECT_EQ(launcher.openUrl(QUrl::fromLocalFile(secret)), Result::AccessDenied);
        EXPECT_EQ(launcher.failureReason(), "Permission denied");
    }
    EXPECT_TRUE(catcher.urls.isEmpty());

    // A start forgets the last failure's reason. The program does not need
    // this test's folder, which may be gone before it runs.
    EXPECT_EQ(launcher.startProgram("/bin/true", {"b"}), Result::Started);
    EXPECT_EQ(launcher.failureReason(), "");
}

TEST_F(LauncherTest, DocumentsAndUrlsGoToTheDesktopHandler)
{
    const QString document = writeFile("report.pdf", "%PDF", ReadWrite);
    EXPECT_EQ(launcher.openUrl(QUrl::fromLocalFile(document)), platform::Launcher::Result::Started);
    const QUrl page("https://crm.example/call?num=%2B49&name=a%26b#x");
    EXPECT_EQ(launcher.openUrl(page), platform::Launcher::Result::Started);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(document));
    EXPECT_EQ(catcher.urls[1].toString(QUrl::FullyEncoded), "https://crm.example/call?num=%2B49&name=a%26b#x");

    // Nothing takes the address: this test binary is no GUI application, so
    // Qt has no handler of its own to fall back on.
    for (const char* scheme : {"file", "https"})
        QDesktopServices::unsetUrlHandler(scheme);
    EXPECT_EQ(launcher.openUrl(page), platform::Launcher::Result::NoHandler);
    EXPECT_EQ(launcher.openUrl(QUrl::fromLocalFile(document)), platform::Launcher::Result::NoHandler);
    EXPECT_EQ(launcher.failureReason(), "");
}

} // namespace
