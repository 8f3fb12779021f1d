/*
 * Writes records to a descriptor through a replaceable write call, going on after short writes and
 * cutting the file back when a record fails part-way. A successful open() must come before
 * write(), which otherwise returns EBADF. Opening again closes the earlier descriptor first.
 */
#include "platform/RecordFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<RecordFile::WriteCall> s_write{&::write};
} // namespace

void RecordFile::setWriteCall(WriteCall call)
{
    s_write.store(call != nullptr ? call : &::write);
}

RecordFile::~RecordFile()
{
    close();
}

int RecordFile::open(const std::string& path, bool append)
{
    close();
    // Appending writes land at the end whoever else writes there.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
    int fd = -1;
    do
        fd = ::open(path.c_str(), flags, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    struct stat info
    {
    };
    m_sizeAtOpen = ::fstat(fd, &info) == 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
    m_fd = fd;
    return 0;
}

void RecordFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int RecordFile::write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return EBADF;
    const WriteCall writeCall = s_write.load();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = writeCall(m_fd, data + done, size - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // Saved before the clean-up below can change errno. A result of 0 sets no errno, so it is
        // reported as EIO instead of being retried forever.
        const int error = written < 0 ? errno : EIO;
        // The record's start is where the file's offset was before it.
        if (done > 0) {
            // If 30 bytes of a record got in at offset 500, the offset is now 530 and the file is
            // cut back to 500. ftruncate() does not move the offset, hence the second lseek().
            const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
            if (end >= static_cast<off_t>(done) && ::ftruncate(m_fd, end - static_cast<off_t>(done)) == 0)
                ::lseek(m_fd, end - static_cast<off_t>(done), SEEK_SET);
        }
        return error;
    }
    return 0;
}

} // namespace platform
