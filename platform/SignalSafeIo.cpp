/*
 * Wraps the file, clock and identity calls of a crash path with plain results. Descriptors from
 * openForAppend() and createFile() belong to the caller, who hands them to close(). After a
 * failure, lastError() must be read before another call changes errno.
 */
#include "platform/SignalSafeIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform {

int SignalSafeIo::openForAppend(const std::string& path)
{
    // Without O_CREAT a missing file is an error and is not created.
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
}

int SignalSafeIo::createFile(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool SignalSafeIo::writeAll(int fd, const void* bytes, size_t count)
{
    const char* next = static_cast<const char*>(bytes);
    // A short write moves on: if 60 of 100 bytes were taken, the next call starts at byte 60 with
    // 40 left. A count of 0 succeeds without a call.
    while (count > 0) {
        const ssize_t written = ::write(fd, next, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool SignalSafeIo::close(int fd)
{
    if (fd < 0)
        return true;
    // Linux releases the descriptor even when interrupted: never close twice.
    return ::close(fd) == 0 || errno == EINTR;
}

bool SignalSafeIo::removeFile(const char* path)
{
    return ::unlink(path) == 0;
}

long long SignalSafeIo::realTimeMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000LL + now.tv_nsec / 1000000L;
}

int SignalSafeIo::processId()
{
    return static_cast<int>(::getpid());
}

int SignalSafeIo::threadId()
{
    // The kernel's thread id, which equals processId() in the main thread, unlike the pthread
    // handle.
    return static_cast<int>(::syscall(SYS_gettid));
}

unsigned long long SignalSafeIo::threadHandle()
{
    return static_cast<unsigned long long>(::pthread_self());
}

int SignalSafeIo::lastError()
{
    return errno;
}

const char* SignalSafeIo::errorText(int code)
{
    // A static table of glibc, unlike strerror() which may format and lock.
    const char* text = ::strerrordesc_np(code);
    // The table gives null for a code it does not know.
    return text ? text : "Unknown error";
}

int SignalSafeIo::nameTooLongError()
{
    return ENAMETOOLONG;
}

} // namespace platform
