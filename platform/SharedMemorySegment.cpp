/*
 * Shares memory between processes through a mapped file whose flock() state tells whether anyone
 * still uses it. create(), attach(), detach() and probe() first ask for the guard file's lock,
 * then try a non-blocking exclusive lock on the data file: getting it means that no holder is
 * left. An attached object keeps its data descriptor open with a shared lock on it, next to a
 * descriptor for the content lock and, once prepared, one for lockBounded(). unmapAndClose()
 * brings the object back to the detached state, after a failed step as well as on detach().
 */
#include "platform/SharedMemorySegment.h"

#include "platform/RuntimeName.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// Suffixes of the three files of a segment: the data, the content lock and
// the guard that makes create, attach, detach and probe atomic.
constexpr const char* DataSuffix = ".shm";
constexpr const char* LockSuffix = ".shmlock";
constexpr const char* GuardSuffix = ".shmguard";

// Only an interrupted call is repeated. With LOCK_NB a lock held elsewhere comes back at once as
// EWOULDBLOCK, which callers read from errno.
int flockRetry(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Sets errno to EACCES for a file of another kind or owner, so that errorFor() turns it into
// PermissionDenied.
bool isOurRegularFile(int fd)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Checks the opened descriptor and not the path, so the file examined is the one used afterwards.
// A symbolic link as the last path component is refused by O_NOFOLLOW. errno is kept across
// close() because callers report it.
int openFile(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (!isOurRegularFile(fd)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Holds the guard file's exclusive lock for one step.
class Guard
{
public:
    // When held() is false, errno tells why. Without mayCreate, a missing guard file gives ENOENT,
    // which attach() reports as NotFound and probe() as Absent.
    Guard(const std::string& name, bool mayCreate)
    {
        const auto path = RuntimeName::path(name, GuardSuffix);
        if (!path)
            return;
        m_fd = openFile(*path, O_RDWR | (mayCreate ? O_CREAT : 0));
        if (m_fd >= 0 && flockRetry(m_fd, LOCK_EX) != 0) {
            const int error = errno;
            ::close(m_fd);
            m_fd = -1;
            errno = error;
        }
    }
    // Closing the descriptor drops the lock. The guard file itself stays, so later callers lock
    // the same file.
    ~Guard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

SharedMemorySegment::Error errorFor(int code, SharedMemorySegment::Error fallback)
{
    switch (code) {
    case ENOENT:
        return SharedMemorySegment::Error::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return SharedMemorySegment::Error::PermissionDenied;
    case EINVAL:
    case ENAMETOOLONG:
        return SharedMemorySegment::Error::KeyError;
    case ENOMEM:
    case ENOSPC:
    case EMFILE:
    case ENFILE:
        return SharedMemorySegment::Error::OutOfResources;
    default:
        return fallback;
    }
}

} // namespace

SharedMemorySegment::SharedMemorySegment(std::string name)
    : m_name(std::move(name))
{}

SharedMemorySegment::~SharedMemorySegment()
{
    detach();
}

// Returns false so that callers can record the error and leave in one statement.
bool SharedMemorySegment::fail(Error error, int code)
{
    m_error = error;
    m_errorCode = code;
    return false;
}

// Works from any half-finished state, since each member is tested before it is released. Closing
// the data descriptor also gives up the lock on it. The calls here may change errno, so callers
// that report it save it first.
void SharedMemorySegment::unmapAndClose()
{
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
    if (m_dataFd >= 0)
        ::close(m_dataFd);
    m_dataFd = -1;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (m_boundedLockFd >= 0)
        ::close(m_boundedLockFd);
    m_boundedLockFd = -1;
    m_locked = false;
}

bool SharedMemorySegment::create(size_t size, bool readOnly)
{
    if (isAttached())
        return fail(Error::AlreadyExists, EEXIST);
    if (size == 0 || size > static_cast<size_t>(INT_MAX))
        return fail(Error::InvalidSize, EINVAL);
    const auto dataPath = RuntimeName::path(m_name, DataSuffix);
    const auto lockPath = RuntimeName::path(m_name, LockSuffix);
    if (!dataPath || !lockPath)
        return fail(errorFor(errno, Error::KeyError), errno);
    // Held until the function returns, so no other process can attach or probe between the steps
    // below.
    Guard guard(m_name, true);
    if (!guard.held())
        return fail(errorFor(errno, Error::Unknown), errno);

    m_dataFd = openFile(*dataPath, O_RDWR | O_CREAT);
    if (m_dataFd < 0)
        return fail(errorFor(errno, Error::Unknown), errno);
    // The lock must come before the file is emptied, or a live segment would lose its content.
    // Once it is ours, cutting the file to 0 and growing it to size leaves nothing but zero bytes.
    if (flockRetry(m_dataFd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        unmapAndClose();
        return code == EWOULDBLOCK ? fail(Error::AlreadyExists, EEXIST) : fail(Error::Unknown, code);
    }
    // Nobody holds the file: whatever it holds is left from a crash.
    if (::ftruncate(m_dataFd, 0) != 0 || ::ftruncate(m_dataFd, static_cast<off_t>(size)) != 0) {
        const int code = errno;
        unmapAndClose();
        return fail(errorFor(code, Error::OutOfResources), code);
    }
    m_lockFd = openFile(*lockPath, O_RDWR | O_CREAT);
    // If the lock file cannot be opened, mmap() is skipped and the shared failure branch reports
    // the errno left by openFile().
    void* data = m_lockFd < 0 ? MAP_FAILED
                              : ::mmap(nullptr, size, PROT_READ | (readOnly ? 0 : PROT_WRITE), MAP_SHARED, m_dataFd, 0);
    // Every holder keeps a shared lock; the guard keeps others out while the
    // exclusive lock is turned into a shared one.
    if (data == MAP_FAILED || flockRetry(m_dataFd, LOCK_SH) != 0) {
        const int code = errno;
        if (data != MAP_FAILED)
            ::munmap(data, size);
        unmapAndClose();
        return fail(errorFor(code, Error::OutOfResources), code);
    }
    // isAttached() looks at m_data alone, so it is set only after each step that can fail has
    // succeeded.
    m_data = data;
    m_size = size;
    m_readOnly = readOnly;
    m_error = Error::None;
    m_errorCode = 0;
    return true;
}

bool SharedMemorySegment::attach(bool readOnly)
{
    if (isAttached())
        return fail(Error::AlreadyExists, EEXIST);
    const auto dataPath = RuntimeName::path(m_name, DataSuffix);
    const auto lockPath = RuntimeName::path(m_name, LockSuffix);
    if (!dataPath || !lockPath)
        return fail(errorFor(errno, Error::KeyError), errno);
    Guard guard(m_name, false);
    if (!guard.held())
        return fail(errorFor(errno, Error::Unknown), errno);

    m_dataFd = openFile(*dataPath, readOnly ? O_RDONLY : O_RDWR);
    if (m_dataFd < 0) {
        const int code = errno;
        unmapAndClose();
        return fail(errorFor(code, Error::Unknown), code);
    }
    if (flockRetry(m_dataFd, LOCK_EX | LOCK_NB) == 0) {
        // No live holder: a file left by a crash is no segment.
        unmapAndClose();
        return fail(Error::NotFound, ENOENT);
    }
    // EWOULDBLOCK is the answer hoped for: a holder's shared lock stood in the way. Our own shared
    // lock then joins it and keeps the segment alive.
    if (errno != EWOULDBLOCK || flockRetry(m_dataFd, LOCK_SH | LOCK_NB) != 0) {
        const int code = errno;
        unmapAndClose();
        return fail(Error::Unknown, code);
    }
    struct stat info
    {
    };
    // The size comes from the file, not from the caller. The upper limit is the one create()
    // applies, and an empty file could not be mapped.
    if (::fstat(m_dataFd, &info) != 0 || info.st_size <= 0 || info.st_size > INT_MAX) {
        unmapAndClose();
        return fail(Error::InvalidSize, EINVAL);
    }
    const size_t size = static_cast<size_t>(info.st_size);
    m_lockFd = openFile(*lockPath, O_RDWR | O_CREAT);
    void* data = m_lockFd < 0 ? MAP_FAILED
                              : ::mmap(nullptr, size, PROT_READ | (readOnly ? 0 : PROT_WRITE), MAP_SHARED, m_dataFd, 0);
    if (data == MAP_FAILED) {
        const int code = errno;
        unmapAndClose();
        return fail(errorFor(code, Error::OutOfResources), code);
    }
    m_data = data;
    m_size = size;
    m_readOnly = readOnly;
    m_error = Error::None;
    m_errorCode = 0;
    return true;
}

bool SharedMemorySegment::detach()
{
    // Detaching twice does no harm; it returns false and leaves error() as it was.
    if (!isAttached())
        return false;
    Guard guard(m_name, false);
    ::munmap(m_data, m_size);
    // Cleared here so that unmapAndClose() does not unmap the same address again.
    m_data = nullptr;
    // The last holder removes the file. A failed try gives up our shared
    // lock too, which is harmless as the descriptor is closed next.
    if (guard.held() && flockRetry(m_dataFd, LOCK_EX | LOCK_NB) == 0) {
        // Removed while the guard is held, so nobody can open the file between the test and the
        // removal. Without the guard the file stays behind, and the next create() reuses it.
        if (const auto dataPath = RuntimeName::path(m_name, DataSuffix))
            ::unlink(dataPath->c_str());
    }
    unmapAndClose();
    return true;
}

bool SharedMemorySegment::lock()
{
    if (m_lockFd < 0)
        return fail(Error::LockError, EBADF);
    // flock() belongs to the open descriptor, so two objects in one process exclude each other.
    // Locking the same object again returns at once and is not counted: one unlock() frees it.
    if (flockRetry(m_lockFd, LOCK_EX) != 0)
        return fail(Error::LockError, errno);
    m_locked = true;
    return true;
}

bool SharedMemorySegment::unlock()
{
    // flock() would accept an unlock without a lock, so the flag is what catches an unpaired call.
    if (m_lockFd < 0 || !m_locked)
        return fail(Error::LockError, EPERM);
    m_locked = false;
    if (flockRetry(m_lockFd, LOCK_UN) != 0)
        return fail(Error::LockError, errno);
    return true;
}

bool SharedMemorySegment::prepareBoundedLock()
{
    if (!isAttached())
        return fail(Error::LockError, EBADF);
    if (m_boundedLockFd >= 0)
        return true;
    const auto lockPath = RuntimeName::path(m_name, LockSuffix);
    if (!lockPath)
        return fail(Error::KeyError, errno);
    // A separate open() gives a lock independent of m_lockFd. lockBounded() therefore also waits,
    // up to its timeout, while this same object holds lock().
    m_boundedLockFd = openFile(*lockPath, O_RDWR | O_CREAT);
    if (m_boundedLockFd < 0)
        return fail(Error::LockError, errno);
    return true;
}

bool SharedMemorySegment::lockBounded(int timeoutMs)
{
    if (m_boundedLockFd < 0)
        return false;
    // The monotonic clock does not jump when the system time is set, so the limit holds.
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // Called directly and not through flockRetry(), so that an interrupted try also reaches
        // the time check.
        if (::flock(m_boundedLockFd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 5.9 s to 6.1 s gives 1000 - 800 = 200 ms.
        const long long elapsedMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        // Tested after the try, so a timeout of 0 still makes one attempt.
        if (elapsedMs >= timeoutMs)
            return false;
        // flock() has no timed form; a short pause keeps the wait bounded.
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

void SharedMemorySegment::unlockBounded()
{
    if (m_boundedLockFd >= 0)
        ::flock(m_boundedLockFd, LOCK_UN);
}

SharedMemorySegment::Presence SharedMemorySegment::probe(const std::string& name, int* errorCode)
{
    int ignored = 0;
    int& code = errorCode ? *errorCode : ignored;
    code = 0;
    const auto dataPath = RuntimeName::path(name, DataSuffix);
    if (!dataPath) {
        code = errno;
        return Presence::Unknown;
    }
    Guard guard(name, false);
    if (!guard.held()) {
        // No guard file: nobody ever created the segment.
        if (errno == ENOENT)
            return Presence::Absent;
        code = errno;
        return Presence::Unknown;
    }
    const int fd = openFile(*dataPath, O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT)
            return Presence::Absent;
        code = errno;
        return Presence::Unknown;
    }
    Presence result;
    // An exclusive lock won here ends with the close() below. The guard keeps other processes from
    // taking it for a holder's lock in the meantime.
    if (flockRetry(fd, LOCK_EX | LOCK_NB) == 0) {
        result = Presence::Absent;
    } else if (errno == EWOULDBLOCK) {
        result = Presence::Present;
    } else {
        code = errno;
        result = Presence::Unknown;
    }
    ::close(fd);
    return result;
}

} // namespace platform
