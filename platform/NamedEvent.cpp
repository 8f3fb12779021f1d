#include "platform/NamedEvent.h"

#include "platform/RuntimeName.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void closeKeepingErrno(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
}

bool isOurFifo(int fd)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return false;
    if (!S_ISFIFO(info.st_mode) || info.st_uid != ::geteuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

// A FIFO has a live holder exactly when a writer can open it without blocking.
bool hasLiveHolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENXIO)
            errno = ENOENT;
        return false;
    }
    const bool fifo = isOurFifo(fd);
    closeKeepingErrno(fd);
    return fifo;
}

} // namespace

NamedEvent::NamedEvent(std::string name, int fd, int interruptFd)
    : m_name(std::move(name))
    , m_fd(fd)
    , m_interruptFd(interruptFd)
{}

NamedEvent::~NamedEvent()
{
    // The FIFO stays: a holder in another process may still use the name.
    ::close(m_fd);
    ::close(m_interruptFd);
}

std::unique_ptr<NamedEvent> NamedEvent::openFifo(const std::string& name, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    if (!isOurFifo(fd)) {
        closeKeepingErrno(fd);
        return nullptr;
    }
    const int interruptFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (interruptFd < 0) {
        closeKeepingErrno(fd);
        return nullptr;
    }
    return std::unique_ptr<NamedEvent>(new NamedEvent(name, fd, interruptFd));
}

std::unique_ptr<NamedEvent> NamedEvent::create(const std::string& name, bool* alreadyExisted)
{
    if (alreadyExisted)
        *alreadyExisted = false;
    const auto path = RuntimeName::path(name, ".event");
    if (!path)
        return nullptr;
    if (::mkfifo(path->c_str(), 0600) != 0) {
        if (errno != EEXIST)
            return nullptr;
        struct stat info
        {
        };
        if (::lstat(path->c_str(), &info) == 0 && !S_ISFIFO(info.st_mode)) {
            // Not a FIFO: replace it.
            if (::unlink(path->c_str()) != 0 && errno != ENOENT)
                return nullptr;
            if (::mkfifo(path->c_str(), 0600) != 0 && errno != EEXIST)
                return nullptr;
        } else if (hasLiveHolder(*path)) {
            if (alreadyExisted)
                *alreadyExisted = true;
        }
        // A FIFO nobody holds is as good as a new one: the kernel dropped
        // its pending bytes with its last holder. Reusing it, rather than
        // replacing it, keeps two creators from ending up on different FIFOs.
    }
    return openFifo(name, *path);
}

std::unique_ptr<NamedEvent> NamedEvent::open(const std::string& name)
{
    const auto path = RuntimeName::path(name, ".event");
    if (!path)
        return nullptr;
    if (!hasLiveHolder(*path))
        return nullptr;
    return openFifo(name, *path);
}

std::optional<std::string> NamedEvent::pathOf(const std::string& name)
{
    return RuntimeName::path(name, ".event");
}

bool NamedEvent::setAtPath(const char* path)
{
    // Opening for writing without blocking fails (ENXIO) when nobody holds
    // the FIFO, just as open() refuses an event whose creator has gone.
    const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool done = false;
    if (isOurFifo(fd)) {
        const char byte = 1;
        for (;;) {
            if (::write(fd, &byte, 1) == 1) {
                done = true;
                break;
            }
            if (errno != EINTR) {
                done = errno == EAGAIN;
                break;
            }
        }
    }
    closeKeepingErrno(fd);
    return done;
}

bool NamedEvent::set()
{
    const char byte = 1;
    for (;;) {
        if (::write(m_fd, &byte, 1) == 1)
            return true;
        if (errno == EINTR)
            continue;
        // A full pipe holds signals nobody has taken yet: still signalled.
        return errno == EAGAIN;
    }
}

NamedEvent::WaitResult NamedEvent::wait(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int pollTimeout = -1;
        if (timeoutMs >= 0) {
            const auto left = deadline - Clock::now();
            // Rounded up, so the wait never ends before the deadline; a wait
            // whose time is up still takes a signal that is there.
            pollTimeout = left <= Clock::duration::zero()
                              ? 0
                              : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        pollfd fds[2] = {{m_interruptFd, POLLIN, 0}, {m_fd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, pollTimeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::Failed;
        }
        if (ready == 0) {
            if (pollTimeout == 0 || Clock::now() >= deadline)
                return WaitResult::TimedOut;
            continue;
        }
        if (fds[0].revents & POLLIN)
            return WaitResult::Interrupted;
        if (fds[1].revents & POLLIN) {
            // Auto-reset: one wait takes every pending signal.
            bool taken = false;
            char buffer[64];
            for (;;) {
                const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
                if (count > 0) {
                    taken = true;
                    continue;
                }
                if (count < 0 && errno == EINTR)
                    continue;
                break;
            }
            if (taken)
                return WaitResult::Signalled;
            // Another waiter took it first: wait on.
        } else if (fds[1].revents & (POLLERR | POLLNVAL)) {
            return WaitResult::Failed;
        }
    }
}

void NamedEvent::interrupt()
{
    const uint64_t one = 1;
    // The counter only grows; the descriptor stays readable for good.
    [[maybe_unused]] const ssize_t written = ::write(m_interruptFd, &one, sizeof one);
}

} // namespace platform
