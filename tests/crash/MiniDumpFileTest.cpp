#include "platform/MiniDumpFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file in memory that may not grow past limit bytes (no limit when 0):
// writes beyond it fail with EPERM, the first one possibly short.
int fileLimitedTo(off_t limit)
{
    const int fd = ::memfd_create("dump", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || limit == 0)
        return fd;
    if (::ftruncate(fd, limit) != 0 || ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The writing end of a pipe that can hold a whole dump, never blocking; its
// reading end stays open with it.
int pipeEnd()
{
    static int readEnd = -1;
    int ends[2];
    if (readEnd >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    readEnd = ends[0];
    if (::fcntl(ends[1], F_SETPIPE_SZ, 1024 * 1024) < 1024 * 1024) {
        ::close(ends[1]);
        return -1;
    }
    return ends[1];
}

} // namespace

TEST(MiniDumpFile, ReportsAWriteThatFailsWithItsError)
{
    ASSERT_TRUE(platform::MiniDumpFile::prepare());
    struct Case
    {
        const char* what;
        int (*open)();
        int error; // 0: the dump is written whole
    };
    const Case cases[] = {
        {"a file that may grow", [] { return fileLimitedTo(0); }, 0},
        // In the copy of the stack, which is written straight from memory.
        {"a file full after 4 KiB", [] { return fileLimitedTo(4096); }, EPERM},
        // In the buffered part behind the stack.
        {"a file full after 48 KiB", [] { return fileLimitedTo(48 * 1024); }, EPERM},
        // Written whole, but there is no going back for the header.
        {"a pipe", pipeEnd, ESPIPE},
        {"a full device", [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }, ENOSPC},
        {"a descriptor open for reading", [] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }, EBADF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = c.open();
        ASSERT_GE(fd, 0) << std::strerror(errno);
        int error = -1;
        const bool written = platform::MiniDumpFile::write(fd, platform::CrashContext{}, &error);
        EXPECT_EQ(written, c.error == 0);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        if (c.error == 0) {
            struct stat status
            {
            };
            ASSERT_EQ(::fstat(fd, &status), 0);
            EXPECT_GT(status.st_size, 48 * 1024); // so the full cases fail part-way
            char signature[4] = {};
            EXPECT_EQ(::pread(fd, signature, 4, 0), 4);
            EXPECT_EQ(std::string(signature, 4), "MDMP");
        }
        ::close(fd);
    }
}
