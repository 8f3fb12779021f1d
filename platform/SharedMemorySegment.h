#pragma once

#include <cstddef>
#include <string>

namespace platform {

// A per-user named block of memory shared between processes: a file in the
// runtime folder mapped with mmap. Every attached object holds a shared
// flock() on the file, so the segment exists exactly while a live process
// holds it; a file left by a crashed process counts as absent and is
// replaced by the next create. A second lock file gives the cross-process
// lock of the content, which the kernel also releases when its holder dies.
class SharedMemorySegment
{
public:
    enum class Error
    {
        None,
        AlreadyExists,
        NotFound,
        PermissionDenied,
        InvalidSize,
        KeyError,
        OutOfResources,
        LockError,
        Unknown
    };
    enum class Presence
    {
        Absent,
        Present,
        Unknown // the probe failed; errorCode() says why
    };

    explicit SharedMemorySegment(std::string name);
    ~SharedMemorySegment();
    SharedMemorySegment(const SharedMemorySegment&) = delete;
    SharedMemorySegment& operator=(const SharedMemorySegment&) = delete;

    const std::string& name() const { return m_name; }

    // Creates and attaches a zero-filled segment of size bytes; fails with
    // AlreadyExists while a live holder has the name.
    bool create(size_t size, bool readOnly);
    // Attaches to a segment that a live holder has.
    bool attach(bool readOnly);
    // The last holder to detach removes the file.
    bool detach();
    bool isAttached() const { return m_data != nullptr; }
    bool isReadOnly() const { return m_readOnly; }
    void* data() const { return m_data; }
    size_t size() const { return m_size; }

    // The content lock; blocks until held. The kernel frees it when the
    // holder dies, so a crashed holder cannot block the others for good.
    bool lock();
    bool unlock();

    // The crash path's lock: a descriptor of its own, opened beforehand by
    // prepareBoundedLock() (it also excludes this process's other users of
    // the segment). lockBounded() is async-signal-safe and gives up after
    // timeoutMs, so a crashed process never hangs on a lock.
    bool prepareBoundedLock();
    bool lockBounded(int timeoutMs);
    void unlockBounded();

    // Whether a live holder has the segment. Never creates anything.
    static Presence probe(const std::string& name, int* errorCode = nullptr);

    Error error() const { return m_error; }
    int errorCode() const { return m_errorCode; }

private:
    bool fail(Error error, int code);
    void unmapAndClose();

    std::string m_name;
    void* m_data = nullptr;
    size_t m_size = 0;
    bool m_readOnly = false;
    int m_dataFd = -1;
    int m_lockFd = -1;
    int m_boundedLockFd = -1;
    bool m_locked = false;
    Error m_error = Error::None;
    int m_errorCode = 0;
};

} // namespace platform
