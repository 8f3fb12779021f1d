/*
 * Checks the system queries: architecture and kernel release parsing, names of the machine and
 * user, error texts and the path of the running program. Parsing is tested with fixed strings, so
 * those results do not depend on the host. The queries about the host itself are checked mostly
 * for being present and plausible.
 */
#include "platform/SystemInfo.h"
#include "platform/ModulePath.h"
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>

using platform::SystemInfo;

TEST(SystemInfoTest, ArchitectureNamesTheOperatingSystemsWord)
{
    // Known machine words are translated; an unknown or empty one comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"x86_64", "x64"}, {"i686", "x86"}, {"i386", "x86"}, {"aarch64", "aarch64"}, {"", ""}};
    for (const auto& [machine, expected] : cases)
        EXPECT_EQ(SystemInfo::architectureName(machine), expected) << machine;
#if defined(__x86_64__)
    EXPECT_EQ(SystemInfo::architectureName(), "x64");
#endif
}

TEST(SystemInfoTest, KernelReleaseGivesThreeNumbers)
{
    struct
    {
        const char* release;
        unsigned major, minor, build;
    } cases[] = {{"6.1.0-18-amd64", 6, 1, 0},
                 {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
                 {"4.9", 4, 9, 0},
                 {"garbage", 0, 0, 0},
                 {"99999999999999999999.1.2", 100000000, 0, 0}};
    // Missing parts count as 0, so "4.9" gives 4, 9, 0, and a fourth number is dropped.
    for (const auto& c : cases) {
        const auto version = SystemInfo::parseKernelRelease(c.release);
        EXPECT_EQ(version.major, c.major) << c.release;
        // An oversized major number is capped at 100000000; the parts after it are then left
        // unchecked.
        if (c.major != 100000000) {
            EXPECT_EQ(version.minor, c.minor) << c.release;
            EXPECT_EQ(version.build, c.build) << c.release;
        }
    }
}

TEST(SystemInfoTest, NamesOfThisMachineAreThere)
{
    EXPECT_TRUE(SystemInfo::userName().has_value());
    EXPECT_FALSE(SystemInfo::computerName().value_or("").empty());
    const auto version = SystemInfo::osVersion();
    ASSERT_TRUE(version.has_value());
    EXPECT_GT(version->major, 0u);
}

TEST(SystemErrorTest, DescribesKnownCodesOnly)
{
    EXPECT_EQ(platform::SystemError::describe(EACCES), "Permission denied");
    EXPECT_EQ(platform::SystemError::describe(0), "");
    // An unknown code gives an empty text, not a generic "unknown error" message.
    EXPECT_EQ(platform::SystemError::describe(98765), "");
}

TEST(ModulePathTest, FindsTheRunningProgram)
{
    const auto exe = platform::ModulePath::executable();
    ASSERT_TRUE(exe.has_value());
    EXPECT_EQ(exe->substr(exe->rfind('/') + 1), "test_platform");
    // A static variable lies in the program's own image, so its address leads back to the
    // executable; a stack address would not.
    static int insideTheProgram = 0;
    EXPECT_EQ(platform::ModulePath::containing(&insideTheProgram), exe);
}
