#include "platform/CrashSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <thread>

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

void ignoreCrash(const platform::CrashContext&, void*) {}
void earlierHandler(int, siginfo_t*, void*) {}
void earlierTerminate()
{
    std::abort();
}

struct sigaction currentAction(int signal)
{
    struct sigaction action
    {
    };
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
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&action.sa_mask);
            sigaddset(&action.sa_mask, SIGUSR1);
            sigaction(kCrashSignals[i], &action, &saved_[i]);
        }
        savedTerminate_ = std::set_terminate(earlierTerminate);
    }
    void TearDown() override
    {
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
        EXPECT_EQ(restored.sa_flags & (SA_SIGINFO | SA_RESTART | SA_ONSTACK), SA_SIGINFO | SA_RESTART);
        EXPECT_EQ(sigismember(&restored.sa_mask, SIGUSR1), 1);
    }
    EXPECT_EQ(std::get_terminate(), earlierTerminate);
}

TEST_F(CrashSignalsTest, InstallingTwiceStillRestoresTheOriginalActions)
{
    ASSERT_TRUE(platform::CrashSignals::install(ignoreCrash, nullptr));
    ASSERT_TRUE(platform::CrashSignals::install(ignoreCrash, nullptr));
    platform::CrashSignals::uninstall();
    EXPECT_EQ(currentAction(SIGSEGV).sa_sigaction, earlierHandler);
    EXPECT_EQ(std::get_terminate(), earlierTerminate);
}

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

} // namespace
