/*
 * Keeps a gap-free list of length-prefixed records in a shared-memory segment and finds its way by
 * walking the lengths from offset 0. The public list operations take a Locker, give up if it did
 * not lock, and then call private helpers that assume both locks are held. Helpers that change the
 * list seek its end again first, since another process may have moved it between calls.
 * pushFromCrash() does its own append, without the mutex or the shared m_end.
 */
#include "Shared/Util/SharedMemoryImpl.h"

#include "platform/SystemError.h"
#include "Shared/Util/AppLogPlace.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr qint64 LengthSize = 4;

QSharedMemory::SharedMemoryError toQt(platform::SharedMemorySegment::Error error)
{
    using E = platform::SharedMemorySegment::Error;
    switch (error) {
    case E::None:
        return QSharedMemory::NoError;
    case E::AlreadyExists:
        return QSharedMemory::AlreadyExists;
    case E::NotFound:
        return QSharedMemory::NotFound;
    case E::PermissionDenied:
        return QSharedMemory::PermissionDenied;
    case E::InvalidSize:
        return QSharedMemory::InvalidSize;
    case E::KeyError:
        return QSharedMemory::KeyError;
    case E::OutOfResources:
        return QSharedMemory::OutOfResources;
    case E::LockError:
        return QSharedMemory::LockError;
    case E::Unknown:
        break;
    }
    return QSharedMemory::UnknownError;
}

const char* describe(QSharedMemory::SharedMemoryError error)
{
    switch (error) {
    case QSharedMemory::AlreadyExists:
        return "already exists";
    case QSharedMemory::NotFound:
        return "doesn't exist";
    case QSharedMemory::PermissionDenied:
        return "permission denied";
    case QSharedMemory::InvalidSize:
        return "invalid size";
    case QSharedMemory::KeyError:
        return "invalid key";
    case QSharedMemory::OutOfResources:
        return "out of resources";
    case QSharedMemory::LockError:
        return "unable to lock";
    default:
        return "unknown error";
    }
}

} // namespace

// Holds the object's mutex and the segment's cross-process lock.
class SharedMemoryImpl::Locker
{
public:
    // The mutex is taken first, as a member, and the segment's lock second, in the body. If the
    // segment is not attached or its lock fails, the mutex is still held but locked() is false,
    // and the caller must not touch the list.
    explicit Locker(SharedMemoryImpl& owner)
        : m_owner(owner)
        , m_mutexLocker(owner.m_mutex)
    {
        m_locked = owner.m_segment.isAttached() && owner.m_segment.lock();
    }
    ~Locker()
    {
        // Runs before the member m_mutexLocker is destroyed, so the locks are released in the
        // reverse order of taking them.
        if (m_locked)
            m_owner.m_segment.unlock();
    }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;
    bool locked() const { return m_locked; }

private:
    SharedMemoryImpl& m_owner;
    std::lock_guard<std::mutex> m_mutexLocker;
    bool m_locked = false;
};

SharedMemoryImpl::SharedMemoryImpl(const QString& key, QObject* parent)
    : QObject(parent)
    , m_key(key)
    , m_segment(key.toStdString())
{}

SharedMemoryImpl::~SharedMemoryImpl()
{
    detach();
}

// Returns false in every case, so a failing caller can record the error and return in one
// statement. The mutex must be held.
bool SharedMemoryImpl::setError(QSharedMemory::SharedMemoryError error, const QString& text)
{
    m_error = error;
    m_errorString = text;
    return false;
}

bool SharedMemoryImpl::setSegmentError(const char* function)
{
    const QSharedMemory::SharedMemoryError error = toQt(m_segment.error());
    return setError(error, QStringLiteral("%1: %2").arg(QLatin1String(function), QLatin1String(describe(error))));
}

bool SharedMemoryImpl::create(int size, QSharedMemory::AccessMode mode)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    if (size <= 0)
        return setError(QSharedMemory::InvalidSize, QStringLiteral("SharedMemoryImpl::create: invalid size"));
    if (!m_segment.create(static_cast<size_t>(size), mode == QSharedMemory::ReadOnly))
        return setSegmentError("SharedMemoryImpl::create");
    if (!m_segment.lock()) {
        // Recorded before detach(), while the segment's error still describes the failed lock.
        setSegmentError("SharedMemoryImpl::create");
        m_segment.detach(); // a list that cannot be set up is no list
        return false;
    }
    // The zeros make the first length 0, which is what an empty list looks like; a read-only
    // segment cannot be written.
    if (!m_segment.isReadOnly())
        std::memset(base(), 0, static_cast<size_t>(size));
    m_end = 0;
    m_segment.unlock();
    m_error = QSharedMemory::NoError;
    m_errorString.clear();
    return true;
}

bool SharedMemoryImpl::attach(QSharedMemory::AccessMode mode)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    if (!m_segment.attach(mode == QSharedMemory::ReadOnly))
        return setSegmentError("SharedMemoryImpl::attach");
    // A failed lock does not fail the attach: the helpers that use m_end seek it again under their
    // own lock.
    if (m_segment.lock()) {
        seekEnd();
        m_segment.unlock();
    }
    m_error = QSharedMemory::NoError;
    m_errorString.clear();
    return true;
}

bool SharedMemoryImpl::detach()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_end = -1;
    if (!m_segment.detach())
        return setError(QSharedMemory::NotFound, QStringLiteral("SharedMemoryImpl::detach: not attached"));
    return true;
}

bool SharedMemoryImpl::isAttached() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_segment.isAttached();
}

int SharedMemoryImpl::size() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return static_cast<int>(m_segment.size());
}

QSharedMemory::SharedMemoryError SharedMemoryImpl::error() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_error;
}

QString SharedMemoryImpl::errorString() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_errorString;
}

bool SharedMemoryImpl::exists(const QString& key)
{
    int code = 0;
    switch (platform::SharedMemorySegment::probe(key.toStdString(), &code)) {
    case platform::SharedMemorySegment::Presence::Present:
        return true;
    case platform::SharedMemorySegment::Presence::Absent:
        return false;
    case platform::SharedMemorySegment::Presence::Unknown:
        break;
    }
    APP_LOG_AT("SharedMemoryImpl::exists")
        << "probe failed=" << key.toStdString() << ", error=" << platform::SystemError::describe(code);
    return false;
}

unsigned char* SharedMemoryImpl::base() const
{
    return static_cast<unsigned char*>(m_segment.data());
}

qint64 SharedMemoryImpl::capacity() const
{
    return static_cast<qint64>(m_segment.size());
}

// The offset may be unaligned, as a 3-byte record at the start puts the next length at offset 7;
// qFromLittleEndian copes with that. The caller must make sure that 4 bytes from offset lie inside
// the segment.
qint32 SharedMemoryImpl::lengthAt(qint64 offset) const
{
    return qFromLittleEndian<qint32>(base() + offset);
}

// With records of 3 and 5 bytes the walk visits offsets 0, 7 and 16, and m_end becomes 16 if the
// length there is zero. It also ends when fewer than 4 bytes are left for a length.
void SharedMemoryImpl::seekEnd()
{
    qint64 offset = 0;
    const qint64 cap = capacity();
    while (offset + LengthSize <= cap) {
        const qint32 length = lengthAt(offset);
        // Another process may have written anything: stop at a length that
        // is negative or reaches past the segment.
        if (length == 0 || length < 0 || offset + LengthSize + length > cap)
            break;
        offset += LengthSize + length;
    }
    m_end = offset;
}

// Stops under the same conditions as seekEnd(), so both agree on which records exist, but leaves
// m_end alone.
int SharedMemoryImpl::countUnlocked()
{
    int records = 0;
    qint64 offset = 0;
    const qint64 cap = capacity();
    while (offset + LengthSize <= cap) {
        const qint32 length = lengthAt(offset);
        if (length <= 0 || offset + LengthSize + length > cap)
            break;
        offset += LengthSize + length;
        ++records;
    }
    return records;
}

// A record may fill the segment to its last byte: 12 bytes fit an empty 16-byte segment, as 0 + 4
// + 12 is not above 16. No zero length follows then, and the walks end for lack of room.
bool SharedMemoryImpl::append(const SharedBuffer& record)
{
    seekEnd();
    const qint64 size = record.size();
    // 64-bit sums: no record size can wrap past the bounds check.
    if (size < 0 || m_end + LengthSize + size > capacity())
        return false;
    // No end marker is written after the record, because the tail is kept zero. An empty record
    // writes only a zero length, which the next walk takes as the end.
    qToLittleEndian<qint32>(static_cast<qint32>(size), base() + m_end);
    if (size > 0)
        std::memcpy(base() + m_end + LengthSize, record.data(), static_cast<size_t>(size));
    m_end += LengthSize + size;
    return true;
}

SharedBuffer SharedMemoryImpl::readAt(int index)
{
    if (!m_segment.isAttached() || index < 0 || index >= countUnlocked())
        return {};
    // countUnlocked() has just checked each length up to index, so this walk needs no bounds
    // checks of its own.
    qint64 offset = 0;
    for (int i = 0; i < index; ++i)
        offset += LengthSize + lengthAt(offset);
    return SharedBuffer(base() + offset + LengthSize, lengthAt(offset));
}

// The index must be below the current count. With records of 3 and 5 bytes and m_end at 16,
// removing index 0 gives n = 7: 9 bytes move from offset 7 to 0, and bytes 9 to 15 are cleared.
void SharedMemoryImpl::removeAt(int index)
{
    seekEnd();
    qint64 start = 0;
    for (int i = 0; i < index; ++i)
        start += LengthSize + lengthAt(start);
    const qint64 n = LengthSize + lengthAt(start);
    std::memmove(base() + start, base() + start + n, static_cast<size_t>(m_end - (start + n)));
    zeroTail(n);
}

SharedBuffer SharedMemoryImpl::popUnlocked()
{
    seekEnd();
    if (m_end <= 0)
        return {};
    const qint32 length = lengthAt(0);
    SharedBuffer record(base() + LengthSize, length);
    const qint64 n = LengthSize + length;
    std::memmove(base(), base() + n, static_cast<size_t>(m_end - n));
    zeroTail(n);
    return record;
}

// Call it after the later records have moved down by n bytes. Without the clearing, leftover bytes
// behind the new end could be read as another record.
void SharedMemoryImpl::zeroTail(qint64 n)
{
    m_end -= n;
    std::memset(base() + m_end, 0, static_cast<size_t>(n));
}

bool SharedMemoryImpl::push(const SharedBuffer& record)
{
    Locker locker(*this);
    if (!locker.locked() || m_segment.isReadOnly())
        return false;
    return append(record);
}

SharedBuffer SharedMemoryImpl::pop()
{
    Locker locker(*this);
    if (!locker.locked() || m_segment.isReadOnly())
        return {};
    return popUnlocked();
}

SharedBuffer SharedMemoryImpl::at(int index)
{
    Locker locker(*this);
    if (!locker.locked())
        return {};
    return readAt(index);
}

int SharedMemoryImpl::count()
{
    Locker locker(*this);
    if (!locker.locked())
        return 0;
    return countUnlocked();
}

bool SharedMemoryImpl::remove(const SharedBuffer& record)
{
    Locker locker(*this);
    if (!locker.locked() || m_segment.isReadOnly())
        return false;
    seekEnd();
    const int records = countUnlocked();
    for (int i = 0; i < records; ++i) {
        // Each readAt() counts the list again and copies the record, so the cost grows with the
        // square of the record count.
        if (readAt(i) == record) {
            removeAt(i);
            return true;
        }
    }
    return false;
}

bool SharedMemoryImpl::prepareCrashPush()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_segment.prepareBoundedLock();
}

// The caller must keep the segment attached during the call, since without the mutex nothing here
// holds off a detach().
bool SharedMemoryImpl::pushFromCrash(const unsigned char* bytes, int size, int lockWaitMs)
{
    // A stored length of 0 would mean the end of the list, so an empty record is refused.
    if (!m_segment.isAttached() || m_segment.isReadOnly() || size <= 0)
        return false;
    if (!m_segment.lockBounded(lockWaitMs))
        return false;
    // The same walk as seekEnd(), kept local: m_end belongs to the object's
    // other users, whose mutex a crashed thread may hold.
    qint64 end = 0;
    const qint64 cap = capacity();
    while (end + LengthSize <= cap) {
        const qint32 length = lengthAt(end);
        if (length <= 0 || end + LengthSize + length > cap)
            break;
        end += LengthSize + length;
    }
    const bool fits = end + LengthSize + size <= cap;
    if (fits) {
        qToLittleEndian<qint32>(static_cast<qint32>(size), base() + end);
        std::memcpy(base() + end + LengthSize, bytes, static_cast<size_t>(size));
    }
    m_segment.unlockBounded();
    return fits;
}
