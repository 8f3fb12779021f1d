#include "platform/MiniDumpFile.h"

#include "crash/DumpReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kMemoryList = 5;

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

QByteArray contentsOf(int fd)
{
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0)
        return {};
    QByteArray bytes(static_cast<int>(status.st_size), '\0');
    if (::pread(fd, bytes.data(), static_cast<size_t>(bytes.size()), 0) != bytes.size())
        return {};
    return bytes;
}

// Where a whole dump of this test puts the copy of the stack, and its size.
struct Layout
{
    uint32_t stackStart = 0;
    uint32_t stackEnd = 0;
    uint32_t total = 0;
};

Layout measureDump()
{
    Layout layout;
    const int fd = fileLimitedTo(0);
    if (fd < 0 || !platform::MiniDumpFile::write(fd, platform::CrashContext{})) {
        if (fd >= 0)
            ::close(fd);
        return layout;
    }
    const QByteArray bytes = contentsOf(fd);
    ::close(fd);
    const DumpReader dump(bytes);
    const auto streams = dump.streams();
    const auto memory = streams.find(kMemoryList);
    if (!dump.valid() || memory == streams.end() || dump.u32(memory->second.second) != 1)
        return layout;
    // The one range of the list: start (8 bytes), size, where in the file.
    const uint32_t descriptor = memory->second.second + 4;
    layout.stackStart = dump.u32(descriptor + 12);
    layout.stackEnd = layout.stackStart + dump.u32(descriptor + 8);
    layout.total = static_cast<uint32_t>(bytes.size());
    return layout;
}

// One place the dump goes to; a pipe keeps its reading end open beside it.
struct Target
{
    int fd = -1;
    int other = -1;

    ~Target()
    {
        for (int end : {fd, other})
            if (end >= 0)
                ::close(end);
    }
};

// A pipe that holds bytes without blocking.
void openPipe(Target& target, uint32_t bytes)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    target.other = ends[0];
    target.fd = ends[1];
    if (::fcntl(target.fd, F_SETPIPE_SZ, static_cast<int>(bytes)) < static_cast<int>(bytes)) {
        ::close(target.fd);
        target.fd = -1;
    }
}

} // namespace

TEST(MiniDumpFile, ReportsAWriteThatFailsWithItsError)
{
    ASSERT_TRUE(platform::MiniDumpFile::prepare());
    // The limits lie inside the parts of this process's own dump, whatever
    // its stack and environment hold.
    const Layout layout = measureDump();
    ASSERT_GT(layout.stackEnd, layout.stackStart) << "no copy of the stack in a whole dump";
    ASSERT_GT(layout.total, layout.stackEnd + 64) << "nothing behind the stack";
    enum class Kind
    {
        File,
        Pipe,
        FullDevice,
        ReadOnly
    };
    struct Case
    {
        const char* what;
        Kind kind;
        off_t limit; // of a file; none when 0
        int error;   // 0: the dump is written whole
    };
    const Case cases[] = {
        {"a file that may grow", Kind::File, 0, 0},
        // In the copy of the stack, which is written straight from memory.
        {"a file full in the copy of the stack", Kind::File, (layout.stackStart + layout.stackEnd) / 2, EPERM},
        // In the buffered part behind the stack.
        {"a file full behind the stack", Kind::File, (layout.stackEnd + layout.total) / 2, EPERM},
        // Written whole, but there is no going back for the header.
        {"a pipe", Kind::Pipe, 0, ESPIPE},
        {"a full device", Kind::FullDevice, 0, ENOSPC},
        {"a descriptor open for reading", Kind::ReadOnly, 0, EBADF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Target target;
        switch (c.kind) {
        case Kind::File:
            target.fd = fileLimitedTo(c.limit);
            break;
        case Kind::Pipe:
            // Room for the whole dump, whose stack may have grown a little.
            openPipe(target, layout.total + layout.total / 4);
            break;
        case Kind::FullDevice:
            target.fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            break;
        case Kind::ReadOnly:
            target.fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            break;
        }
        ASSERT_GE(target.fd, 0) << std::strerror(errno);
        int error = -1;
        const bool written = platform::MiniDumpFile::write(target.fd, platform::CrashContext{}, &error);
        EXPECT_EQ(written, c.error == 0);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        if (c.error == 0) {
            const DumpReader dump(contentsOf(target.fd));
            EXPECT_TRUE(dump.valid());
            EXPECT_EQ(dump.streams().count(kMemoryList), 1u);
        }
    }
}
