/*
 * Checks how CrashSignals takes over the crash signals and the terminate handler, and that
 * uninstalling puts back what stood there before. Signal actions and the terminate handler belong
 * to the whole process, so a fixture sets up recognisable earlier ones and restores the real ones
 * after its tests. Two further tests look at the alternate stack of separate threads and at writes
 * past a file-size limit, including what a started program inherits.
 */
#include "platform/CrashSignals.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Both the fixture and the checks walk this list. A signal that CrashSignals handles but that is
// absent here would be neither checked nor saved and restored by the fixture.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

void ignoreCrash(const platform::CrashContext&, void*) {}
void earlierHandler(int, siginfo_t*, void*) {}
// A terminate handler must not return, so this one aborts. Like earlierHandler, it is there for
// its address to be compared.
void earlierTerminate()
{
    std::abort();
}

struct sigaction currentAction(int signal)
{
    struct sigaction action
    {
    };
    // With a null new action the call reads the present one and changes nothing.
    sigaction(signal, nullptr, &action);
    return action;
}

// Puts a handler of someone else's in place for every crash signal, and takes
// back what was there before when the test ends.
class CrashSignalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
            struct sigaction action
            {
            };
            action.sa_sigaction = earlierHandler;
            // SA_RESTART and SIGUSR1 in the mask serve as marks: an uninstall that put back the
            // handler but lost its flags or mask would be caught by them.
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&action.sa_mask);
            sigaddset(&action.sa_mask, SIGUSR1);
            sigaction(kCrashSignals[i], &action, &saved_[i]);
        }
        savedTerminate_ = std::set_terminate(earlierTerminate);
    }
    void TearDown() override
    {
        // Has to come before the loop. If a test stopped early, uninstalling later would put
        // earlierHandler back over the actions just restored.
        platform::CrashSignals::uninstall();
        for (size_t i = 0; i < std::size(kCrashSignals); ++i)
            sigaction(kCrashSignals[i], &saved_[i], nullptr);
        std::set_terminate(savedTerminate_);
    }

private:
    struct sigaction saved_[std::size(kCrashSignals)]{};
    std::terminate_handler savedTerminate_ = nullptr;
};

TEST_F(CrashSignalsTest, InstallTakesEverySignalOnTheAlternateStackAndUninstallGivesThemBack)
{
    ASSERT_TRUE(platform::CrashSignals::install(ignoreCrash, nullptr));
    for (const int signal : kCrashSignals) {
        SCOPED_TRACE(signal);
        const struct sigaction ours = currentAction(signal);
        EXPECT_NE(ours.sa_sigaction, earlierHandler);
        // SA_ONSTACK lets the handler run when the thread has used up its normal stack, where
        // there is no room left for a signal frame.
        EXPECT_EQ(ours.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK);
    }
    EXPECT_NE(std::get_terminate(), earlierTerminate);
    stack_t stack{};
    ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);

    platform::CrashSignals::uninstall();
    for (const int signal : kCrashSignals) {
        SCOPED_TRACE(signal);
        const struct sigaction restored = currentAction(signal);
        EXPECT_EQ(restored.sa_sigaction, earlierHandler);
        // SA_ONSTACK is in the mask but not in the expected value, so a flag left over from our
        // own action fails the check.
        EXPECT_EQ(restored.sa_flags & (SA_SIGINFO | SA_RESTART | SA_ONSTACK), SA_SIGINFO | SA_RESTART);
        EXPECT_EQ(sigismember(&restored.sa_mask, SIGUSR1), 1);
    }
    EXPECT_EQ(std::get_terminate(), earlierTerminate);
}

TEST_F(CrashSignalsTest, InstallingTwiceStillRestoresTheOriginalActions)
{
    ASSERT_TRUE(platform::CrashSignals::install(ignoreCrash, nullptr));
    // The second install finds our own handlers in place. If it saved those as the earlier ones,
    // uninstall would give back ours and the original actions would be lost. One uninstall undoes
    // both calls.
    ASSERT_TRUE(platform::CrashSignals::install(ignoreCrash, nullptr));
    platform::CrashSignals::uninstall();
    EXPECT_EQ(currentAction(SIGSEGV).sa_sigaction, earlierHandler);
    EXPECT_EQ(std::get_terminate(), earlierTerminate);
}

// The kernel keeps the alternate stack per thread, and a new std::thread starts without one. Two
// threads that crashed on a shared stack would overwrite each other's frames. The worker's stack
// is read inside the worker, and after the join its address is compared but not followed.
TEST(CrashSignalsThreads, EachPreparedThreadGetsItsOwnAlternateStack)
{
    ASSERT_TRUE(platform::CrashSignals::prepareThread());
    stack_t mainStack{};
    ASSERT_EQ(sigaltstack(nullptr, &mainStack), 0);
    stack_t workerStack{};
    bool prepared = false;
    std::thread worker([&] {
        prepared = platform::CrashSignals::prepareThread();
        sigaltstack(nullptr, &workerStack);
    });
    worker.join();
    EXPECT_TRUE(prepared);
    EXPECT_EQ(workerStack.ss_flags & SS_DISABLE, 0);
    EXPECT_NE(workerStack.ss_sp, mainStack.ss_sp);
    EXPECT_GE(workerStack.ss_size, size_t{64 * 1024});
}

// Past a file-size limit a write fails and the process goes on; a program it
// starts gets the default action of SIGXFSZ back, neither ignored nor caught.
TEST(CrashSignalsFileSize, AWritePastTheLimitFailsAndStartedProgramsGetTheDefaultBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const FileSizeLimit limit(10);
    const int fd = ::open(QFile::encodeName(folder.filePath("file")).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Of the 12 bytes 10 fit, so the first write is short and not an error. The next one starts at
    // the limit and fails with EFBIG; errno is cleared before it so that an old value cannot pass
    // the check.
    EXPECT_EQ(::write(fd, "0123456789ab", 12), 10);
    errno = 0;
    EXPECT_EQ(::write(fd, "c", 1), -1);
    EXPECT_EQ(errno, EFBIG);
    ::close(fd);

    QProcess child;
    // Because of exec, grep takes the place of the shell and reads its own status. An ignored
    // signal stays ignored across exec while a caught one goes back to the default, so ignoring
    // SIGXFSZ in this process would show in SigIgn unless it is reset for the child.
    child.start(QStringLiteral("/bin/sh"), {"-c", "exec grep -E '^Sig(Ign|Cgt):' /proc/self/status"});
    ASSERT_TRUE(child.waitForFinished(30000)) << child.errorString().toStdString();
    const QString masks = QString::fromLatin1(child.readAllStandardOutput());
    const QRegularExpressionMatch ignored = QRegularExpression(R"(SigIgn:\s*([0-9a-f]+))").match(masks);
    const QRegularExpressionMatch caught = QRegularExpression(R"(SigCgt:\s*([0-9a-f]+))").match(masks);
    ASSERT_TRUE(ignored.hasMatch() && caught.hasMatch()) << masks.toStdString();
    // The masks are hexadecimal with signal n at bit n - 1: where SIGXFSZ is 25, that is bit 24,
    // or 0x1000000.
    const qulonglong bit = qulonglong{1} << (SIGXFSZ - 1);
    EXPECT_EQ(ignored.captured(1).toULongLong(nullptr, 16) & bit, 0u) << masks.toStdString();
    EXPECT_EQ(caught.captured(1).toULongLong(nullptr, 16) & bit, 0u) << masks.toStdString();
}

} // namespace
