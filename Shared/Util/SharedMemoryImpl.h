#pragma once

#include "platform/SharedMemorySegment.h"
#include "Shared/Util/SharedBuffer.h"

#include <QObject>
#include <QSharedMemory>
#include <QString>

#include <mutex>

// A list of variable-length records in a named shared-memory segment, shared
// by processes of this user. Layout from offset 0, with no header: a 32-bit
// little-endian length, that many bytes, the next length, ...; the first zero
// length ends the list, and everything after it is kept zero. Each public
// operation holds the segment's cross-process lock, and a mutex of the object
// so that one object may be used from several threads.
class SharedMemoryImpl : public QObject
{
public:
    explicit SharedMemoryImpl(const QString& key, QObject* parent = nullptr);
    ~SharedMemoryImpl() override;

    QString key() const { return m_key; }

    // Creates a zero-filled segment; fails while a live process holds the key.
    bool create(int size, QSharedMemory::AccessMode mode = QSharedMemory::ReadWrite);
    bool attach(QSharedMemory::AccessMode mode = QSharedMemory::ReadWrite);
    bool detach();
    bool isAttached() const;
    // The capacity of the attached segment; 0 when not attached.
    int size() const;

    QSharedMemory::SharedMemoryError error() const;
    QString errorString() const;

    // True exactly while a live process holds a segment of key. Probing
    // creates nothing; a failed probe is logged and reads as false.
    static bool exists(const QString& key);

    // Appends record; false when not attached, read-only, the lock fails or
    // the record does not fit. An empty record stores nothing and is true.
    bool push(const SharedBuffer& record);
    // Takes the first record out; empty when there is none.
    SharedBuffer pop();
    // A copy of record index (0-based); empty outside 0 to count - 1.
    SharedBuffer at(int index);
    int count();
    // Removes the first record equal to record.
    bool remove(const SharedBuffer& record);

    // For a push from a crashed process: prepareCrashPush() opens, while the
    // process is sound, the descriptor that pushFromCrash() locks with.
    // pushFromCrash() takes neither the object's mutex nor the heap, is
    // async-signal-safe and waits at most lockWaitMs for the lock.
    bool prepareCrashPush();
    bool pushFromCrash(const unsigned char* bytes, int size, int lockWaitMs);

private:
    class Locker;

    bool setError(QSharedMemory::SharedMemoryError error, const QString& text);
    bool setSegmentError(const char* function);
    unsigned char* base() const;
    qint64 capacity() const;
    qint32 lengthAt(qint64 offset) const;

    // Under the lock.
    void seekEnd();
    bool append(const SharedBuffer& record);
    SharedBuffer readAt(int index);
    int countUnlocked();
    void removeAt(int index);
    SharedBuffer popUnlocked();
    void zeroTail(qint64 n);

    QString m_key;
    platform::SharedMemorySegment m_segment;
    mutable std::mutex m_mutex;
    // Offset of the zero length that ends the list; -1 before create or
    // attach. Found again by every operation, as other processes change it.
    qint64 m_end = -1;
    QSharedMemory::SharedMemoryError m_error = QSharedMemory::NoError;
    QString m_errorString;
};
