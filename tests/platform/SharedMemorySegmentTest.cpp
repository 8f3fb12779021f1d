/*
 * Checks the life of a named shared memory segment: absent until created, shared by those
 * attached, and gone with its last holder, even a killed one. Separate objects with the same name
 * play the owner, a rival and a reader in one process, while a child process plays the owner that
 * dies. probe() is called between the steps to see the state without holding the segment.
 */
#include "platform/SharedMemorySegment.h"

#include "support/ChildProcess.h"
#include "support/PrivateRuntimeDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include <cstring>

using platform::SharedMemorySegment;
using Presence = SharedMemorySegment::Presence;

namespace {

class SharedMemorySegmentTest : public testing::Test
{
protected:
    // Searches subfolders too, and matches names with more text after ".shm", so side files of a
    // segment are found as well.
    QStringList segmentFiles() const
    {
        QStringList found;
        QDirIterator it(m_runtime.path(), {"*.shm*"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    PrivateRuntimeDir m_runtime;
};

} // namespace

TEST_F(SharedMemorySegmentTest, ProbingAnAbsentSegmentCreatesNothing)
{
    EXPECT_EQ(SharedMemorySegment::probe("LyncData"), Presence::Absent);
    SharedMemorySegment segment("LyncData");
    EXPECT_FALSE(segment.attach(false));
    EXPECT_EQ(segment.error(), SharedMemorySegment::Error::NotFound);
    // Probed again because the failed attach must not have created the segment either.
    EXPECT_EQ(SharedMemorySegment::probe("LyncData"), Presence::Absent);
    EXPECT_TRUE(segmentFiles().isEmpty()) << segmentFiles().join(", ").toStdString();
}

TEST_F(SharedMemorySegmentTest, CreatedSegmentIsSharedAndExclusiveByName)
{
    SharedMemorySegment owner("LyncData");
    ASSERT_TRUE(owner.create(1024, false));
    EXPECT_EQ(owner.size(), 1024u);
    const auto* bytes = static_cast<const unsigned char*>(owner.data());
    for (size_t i = 0; i < owner.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(SharedMemorySegment::probe("LyncData"), Presence::Present);

    SharedMemorySegment rival("LyncData");
    EXPECT_FALSE(rival.create(64, false));
    EXPECT_EQ(rival.error(), SharedMemorySegment::Error::AlreadyExists);

    SharedMemorySegment reader("LyncData");
    ASSERT_TRUE(reader.attach(true));
    EXPECT_EQ(reader.size(), 1024u);
    // Written after the reader attached, so the match shows shared memory and not a copy taken at
    // attach time.
    std::memcpy(owner.data(), "abc", 3);
    EXPECT_EQ(std::memcmp(reader.data(), "abc", 3), 0);

    // The segment lives while anyone holds it, and goes with the last one.
    owner.detach();
    EXPECT_EQ(SharedMemorySegment::probe("LyncData"), Presence::Present);
    reader.detach();
    EXPECT_EQ(SharedMemorySegment::probe("LyncData"), Presence::Absent);
}

TEST_F(SharedMemorySegmentTest, InvalidSizesAreRefused)
{
    SharedMemorySegment segment("Sized");
    EXPECT_FALSE(segment.create(0, false));
    EXPECT_EQ(segment.error(), SharedMemorySegment::Error::InvalidSize);
    // A refused creation must leave nothing under the name.
    EXPECT_EQ(SharedMemorySegment::probe("Sized"), Presence::Absent);
}

TEST_F(SharedMemorySegmentTest, SegmentOfAKilledOwnerIsGoneAndCanBeCreatedAfresh)
{
    ChildProcess child([](const auto& tell) {
        SharedMemorySegment segment("LyncData");
        if (!segment.create(256, false))
            return 1;
        // A non-zero fill, so that old contents showing up in the new segment would fail the zero
        // check below.
        std::memset(segment.data(), 0x5a, segment.size());
        // Die holding the content lock too.
        segment.lock();
        // Told only after the fill and the lock, so the parent inspects a finished segment and the
        // kill strikes while the lock is held.
        tell('y');
        ChildProcess::waitForParent();
        return 0;
    });
    ASSERT_EQ(child.hear(), 'y');
    EXPECT_EQ(SharedMemorySegment::probe("LyncData"), Presence::Present);
    {
        // The block releases this attachment before the kill; otherwise the parent would itself
        // keep the segment alive.
        SharedMemorySegment visitor("LyncData");
        ASSERT_TRUE(visitor.attach(true));
        EXPECT_EQ(static_cast<const unsigned char*>(visitor.data())[0], 0x5a);
    }

    child.kill();
    EXPECT_EQ(SharedMemorySegment::probe("LyncData"), Presence::Absent);
    SharedMemorySegment late("LyncData");
    EXPECT_FALSE(late.attach(false));
    EXPECT_EQ(late.error(), SharedMemorySegment::Error::NotFound);

    SharedMemorySegment fresh("LyncData");
    // The size is new too: 128 bytes where the dead owner had 256, so nothing of the old segment
    // is taken over.
    ASSERT_TRUE(fresh.create(128, false));
    const auto* bytes = static_cast<const unsigned char*>(fresh.data());
    for (size_t i = 0; i < fresh.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // The dead holder's content lock went with it.
    EXPECT_TRUE(fresh.lock());
    EXPECT_TRUE(fresh.unlock());
}
