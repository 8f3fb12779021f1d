// Crashes a child program in each of the ways the crash path must survive and
// checks the minidump it leaves, by reading it and by opening it in lldb.
#include "crash/DumpReader.h"
#include "support/LoaderCopy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// If no pipe can be made, the defaults go back: status 0 reads as a normal exit, so a test that
// expects a signal fails.
struct Finished
{
    bool timedOut = false;
    // The raw waitpid status, to be read with the W macros.
    int status = 0;
    pid_t pid = 0;
    std::string output;
};

// Runs a program with its output gathered, killed if it runs past the time-out.
Finished run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int timeoutMs)
{
    Finished result;
    int pipeFds[2];
    // Close-on-exec drops the child's original pipe ends at exec. The copies that dup2 makes on
    // stdout and stderr lack the flag and stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    // Both pointer arrays are built before the fork, so the child has no memory to allocate. They
    // point into the caller's strings.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        // No search along PATH: the first argument must be a path to the program.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // As long as this process held a write end, read would never report the end of the output.
    close(pipeFds[1]);
    result.pid = pid;
    // Fixed once, so a program that keeps printing cannot extend its time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd readable{pipeFds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the time ran out; the head of the loop then finds nothing left and kills the
        // program.
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break; // every writer is gone
        result.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    // The pipe closes when the program ends (or is killed), so this wait is short.
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

std::vector<std::string> environmentWithout(const std::vector<std::string>& names)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool dropped = false;
        // The equals sign belongs to the comparison: dropping "ASAN_OPTIONS" keeps a variable such
        // as "ASAN_OPTIONS_EXTRA".
        for (const std::string& name : names)
            dropped = dropped || text.rfind(name + "=", 0) == 0;
        if (!dropped)
            result.push_back(text);
    }
    return result;
}

std::vector<std::string> childEnvironment()
{
    // Inherited values are removed before the new ones are added, as a name listed twice would
    // leave it open which one counts.
    std::vector<std::string> environment = environmentWithout({"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"});
    // The sanitizers would otherwise take these signals themselves, and the child's own crash
    // handler would not get to write the dump.
    const std::string handlers = "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:"
                                 "allow_user_segv_handler=1";
    environment.push_back("ASAN_OPTIONS=" + handlers + ":detect_leaks=0");
    environment.push_back("UBSAN_OPTIONS=" + handlers);
    return environment;
}

std::string lldbPath()
{
    // Full paths, because run does not search PATH. An empty result makes the callers skip their
    // debugger part.
    for (const char* candidate : {"/usr/bin/lldb", "/usr/local/bin/lldb"})
        if (access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

// Stream type numbers of the minidump format; the two long ones are Breakpad's additions for
// Linux.
constexpr uint32_t kThreadList = 3, kModuleList = 4, kMemoryList = 5, kException = 6, kSystemInfo = 7,
                   kLinuxProcStatus = 0x47670004, kLinuxMaps = 0x47670009;

struct CrashCase
{
    const char* kind;
    int signal;
    const char* function; // what the backtrace must name
    bool otherThreads;    // more than one thread runs when it crashes
};

// GoogleTest finds this overload by the argument's type and prints the kind instead of the raw
// bytes of the struct.
void PrintTo(const CrashCase& crash, std::ostream* out)
{
    *out << crash.kind;
}

class CrashDumpTest : public ::testing::TestWithParam<CrashCase>
{
protected:
    // Each parameter gets a new fixture and so an empty folder, which lets the test demand exactly
    // one file.
    QTemporaryDir folder_;
};

TEST_P(CrashDumpTest, ChildDiesByItsSignalAndLeavesOneDumpThatLldbOpens)
{
    const CrashCase crash = GetParam();
    ASSERT_TRUE(folder_.isValid());
    const std::string dumpPath = folder_.filePath("crash.dmp").toStdString();
    const Finished child = run({CRASH_CHILD_PATH, crash.kind, dumpPath}, childEnvironment(), 20000);

    ASSERT_FALSE(child.timedOut) << child.output;
    // Stops here for a child that exited normally, including one whose exec failed with 127.
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status << "\n" << child.output;
    EXPECT_EQ(WTERMSIG(child.status), crash.signal) << child.output;
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);

    QFile file(QString::fromStdString(dumpPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DumpReader dump(file.readAll());
    ASSERT_TRUE(dump.valid());
    // Maps a stream's type to its size and its offset in the file; second is the offset used
    // below.
    const auto streams = dump.streams();
    for (const uint32_t type :
         {kThreadList, kModuleList, kMemoryList, kException, kSystemInfo, kLinuxMaps, kLinuxProcStatus})
        EXPECT_EQ(streams.count(type), 1u) << "stream " << type;

    // The system: AMD64 on Linux with the running kernel's description.
    const uint32_t system = streams.at(kSystemInfo).second;
    // The low 16 bits hold the processor architecture, 9 for AMD64; the upper half is another
    // field and is masked off.
    EXPECT_EQ(dump.u32(system) & 0xffff, 9u);
    // The platform id that Breakpad uses for Linux.
    EXPECT_EQ(dump.u32(system + 20), 0x8201u);
    EXPECT_EQ(dump.string(dump.u32(system + 24)).rfind("Linux ", 0), 0u);

    // The exception: the signal, on the first thread of the list, with its registers and stack.
    const uint32_t exception = streams.at(kException).second;
    const uint32_t crashingThread = dump.u32(exception);
    // The record follows the thread id and 4 bytes of padding, and begins with the exception code.
    EXPECT_EQ(dump.u32(exception + 8), static_cast<uint32_t>(crash.signal));
    const uint32_t threads = streams.at(kThreadList).second;
    const uint32_t threadCount = dump.u32(threads);
    ASSERT_GE(threadCount, 1u);
    // A 4-byte count comes first, so the first thread entry, which starts with its id, lies at
    // offset 4.
    EXPECT_EQ(dump.u32(threads + 4), crashingThread);
    // Within a thread entry, offset 32 is the size of the saved stack and offset 40 that of the
    // register context. 1232 bytes is the whole AMD64 context structure.
    EXPECT_EQ(dump.u32(threads + 4 + 40), 1232u); // full register context
    EXPECT_GT(dump.u32(threads + 4 + 32), 0u);    // some stack
    // The exception record takes 152 bytes from offset 8, so the size of its context is at 160.
    EXPECT_EQ(dump.u32(exception + 160), 1232u);
    if (crash.otherThreads) {
        EXPECT_GT(threadCount, 1u);
    }
    // The main thread's id is the process id; a worker's is not.
    EXPECT_EQ(crashingThread == static_cast<uint32_t>(child.pid), std::string(crash.kind) != "worker");

    // The child itself among the modules, the first one, with its build id.
    const uint32_t modules = streams.at(kModuleList).second;
    // After the 4-byte count, the name's position is 20 bytes into a module entry.
    EXPECT_EQ(dump.string(dump.u32(modules + 4 + 20)), CRASH_CHILD_PATH);
    bool childListed = false;
    for (uint32_t i = 0; i < dump.u32(modules); ++i) {
        // Entries are 108 bytes long: module 0 starts at offset 4, module 1 at 112.
        const uint32_t entry = modules + 4 + i * 108;
        if (dump.string(dump.u32(entry + 20)) != CRASH_CHILD_PATH)
            continue;
        childListed = true;
        // A 4-byte signature and a build id of at least 20 bytes.
        EXPECT_GE(dump.u32(entry + 76), 4u + 20u);
        // The signature Breakpad gives a record that holds an ELF build id.
        EXPECT_EQ(dump.u32(dump.u32(entry + 80)), 0x4270454cu);
    }
    EXPECT_TRUE(childListed);
    EXPECT_TRUE(dump.raw(streams.at(kLinuxMaps).second, streams.at(kLinuxMaps).first).contains(CRASH_CHILD_PATH));

    const std::string lldb = lldbPath();
    // The skip comes last, so the checks made by reading the dump have already counted on a
    // machine without lldb.
    if (lldb.empty())
        GTEST_SKIP() << "lldb is not installed (tools/install-deps.sh installs it)";
    // The sanitizer settings are meant for the child and are kept from the debugger. Loading
    // symbols can be slow, hence the longer limit.
    const Finished backtrace = run({lldb, "--batch", "-c", dumpPath, CRASH_CHILD_PATH, "-o", "bt"},
                                   environmentWithout({"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}), 90000);
    ASSERT_FALSE(backtrace.timedOut) << backtrace.output;
    EXPECT_NE(backtrace.output.find(crash.function), std::string::npos) << backtrace.output;
    // The stop reason comes from the exception record.
    const std::string signalName = crash.signal == SIGSEGV ? "SIGSEGV" : crash.signal == SIGABRT ? "SIGABRT" : "SIGFPE";
    EXPECT_NE(backtrace.output.find("stop reason = signal " + signalName), std::string::npos) << backtrace.output;
}

// A kind with a signal other than these three also needs its name in the test, where anything but
// SIGSEGV and SIGABRT is taken for SIGFPE.
INSTANTIATE_TEST_SUITE_P(Kinds, CrashDumpTest,
                         ::testing::Values(CrashCase{"null", SIGSEGV, "crashByNullDereference", false},
                                           CrashCase{"abort", SIGABRT, "crashByAbort", false},
                                           CrashCase{"divide", SIGFPE, "crashByDivision", false},
                                           CrashCase{"overflow", SIGSEGV, "crashByStackOverflow", false},
                                           CrashCase{"worker", SIGSEGV, "crashOnWorker", true},
                                           CrashCase{"exception", SIGABRT, "crashByException", false},
                                           CrashCase{"malloc", SIGSEGV, "crashWhileOthersAllocate", true},
                                           CrashCase{"locks", SIGSEGV, "crashWhileOthersHoldLocks", true}),
                         [](const ::testing::TestParamInfo<CrashCase>& param) {
                             // The kind becomes part of the test's name, so it must be unique and
                             // made of letters and digits.
                             return std::string(param.param.kind);
                         });

// Started through a copy of the loader, as relocatable bundles start their
// programs, the program is mapped after its libraries; it is still the dump's
// first module, the one a debugger takes for the program that crashed.
TEST(CrashDumpThroughALoader, TheProgramIsTheFirstModule)
{
    const LoaderCopy loader;
    ASSERT_FALSE(loader.path().isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dumpPath = folder.filePath("crash.dmp").toStdString();
    // The loader is the program that is executed; it gets the child's path as its first argument
    // and the child's own arguments after it.
    const Finished child =
        run({loader.path().toStdString(), CRASH_CHILD_PATH, "null", dumpPath}, childEnvironment(), 20000);
    ASSERT_FALSE(child.timedOut) << child.output;
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status << "\n" << child.output;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV) << child.output;

    QFile file(QString::fromStdString(dumpPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DumpReader dump(file.readAll());
    ASSERT_TRUE(dump.valid());
    const uint32_t modules = dump.streams().at(kModuleList).second;
    // With a single module, being first would prove nothing.
    ASSERT_GE(dump.u32(modules), 2u);
    EXPECT_EQ(dump.string(dump.u32(modules + 4 + 20)), CRASH_CHILD_PATH);

    const std::string lldb = lldbPath();
    if (lldb.empty())
        GTEST_SKIP() << "lldb is not installed (tools/install-deps.sh installs it)";
    // Given the dump alone, the debugger names the child as the program.
    const Finished images = run({lldb, "--batch", "-c", dumpPath, "-o", "image list", "-o", "bt"},
                                environmentWithout({"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}), 90000);
    ASSERT_FALSE(images.timedOut) << images.output;
    // lldb numbers its images from 0, so this finds the line of the main one.
    const size_t first = images.output.find("[  0]");
    ASSERT_NE(first, std::string::npos) << images.output;
    // Cuts out that one line, since the child's path further down the list must not satisfy the
    // check.
    const std::string firstImage = images.output.substr(first, images.output.find('\n', first) - first);
    EXPECT_NE(firstImage.find(CRASH_CHILD_PATH), std::string::npos) << images.output;
    EXPECT_NE(images.output.find("crashByNullDereference"), std::string::npos) << images.output;
}

TEST(CrashDumpNested, ACrashInsideTheCallbackEndsTheProcessWithoutRunningItAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string markPath = folder.filePath("mark").toStdString();
    // In this mode the third argument names the mark file, not a dump.
    const Finished child = run({CRASH_CHILD_PATH, "nested", markPath}, childEnvironment(), 20000);
    ASSERT_FALSE(child.timedOut) << child.output;
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.output;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    QFile mark(QString::fromStdString(markPath));
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    // Compared as a whole: an empty file would mean the callback never ran, and a second line that
    // it ran again.
    EXPECT_EQ(mark.readAll(), QByteArray("callback\n"));
}

} // namespace
