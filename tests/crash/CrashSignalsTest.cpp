#include "platform/CrashSignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

void ignoreCrash(const platform::CrashContext&, void*) {}

struct sigaction currentAction(int signal)
{
    struct sigaction action
    {
    };
    sigaction(signal, nullptr, &action);
    return action;
}

TEST(CrashSignals, UninstallRestoresThePreviousActions)
{
    platform::CrashSignals::install(ignoreCrash, nullptr);
    platform::CrashSignals::uninstall();
    EXPECT_EQ(currentAction(SIGSEGV).sa_handler, SIG_DFL);
}

} // namespace
