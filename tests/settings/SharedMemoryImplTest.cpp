/*
 * Checks a record queue kept in a shared memory segment, both through its own calls and through
 * the bytes that other processes would see. Records go in at the end with push and come out at the
 * front with pop; at, count and remove walk them from offset zero. The fixture's raw() attaches a
 * second view, so the layout is compared without help from the class under test. Later tests add
 * child processes and threads, which signal when they are ready, so that the order of steps does
 * not rest on timing.
 */
#include "Shared/Util/SharedMemoryImpl.h"

#include "platform/SharedMemorySegment.h"
#include "support/AppLogRecorder.h"
#include "support/ChildProcess.h"
#include "support/PrivateRuntimeDir.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

SharedBuffer record(const QByteArray& bytes)
{
    return SharedBuffer(bytes.constData(), bytes.size());
}

QByteArray bytesOf(const SharedBuffer& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

// Builds the four-byte length that precedes a record, lowest byte first whatever the machine's
// byte order: 256 becomes 00 01 00 00. The cast to unsigned makes the shifts well defined for
// negative lengths, so -5 becomes fb ff ff ff.
QByteArray lengthField(qint32 length)
{
    QByteArray field(4, '\0');
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<char>((static_cast<quint32>(length) >> (8 * i)) & 0xff);
    return field;
}

class SharedMemoryImplTest : public testing::Test
{
protected:
    // The segment's bytes as another process sees them.
    QByteArray raw(const char* key = "Records")
    {
        // A view of its own, closed on return. If it cannot attach, the result is empty and
        // differs from any expected segment.
        platform::SharedMemorySegment view(key);
        if (!view.attach(true))
            return {};
        return QByteArray(static_cast<const char*>(view.data()), static_cast<int>(view.size()));
    }

    PrivateRuntimeDir m_runtime;
};

} // namespace

TEST_F(SharedMemoryImplTest, RecordsAreLaidOutBackToBackFromOffsetZero)
{
    SharedMemoryImpl list("Records");
    ASSERT_TRUE(list.create(1024));
    EXPECT_EQ(list.size(), 1024);
    EXPECT_EQ(raw(), QByteArray(1024, '\0'));

    const QByteArray big(256, 'z'); // its length has a zero low byte
    ASSERT_TRUE(list.push(record("ab")));
    ASSERT_TRUE(list.push(record(big)));
    // The records take 4 + 2 + 4 + 256 = 266 bytes; the other 758 must still be zero, because a
    // zero length is what ends the walk.
    QByteArray expected = lengthField(2) + "ab" + lengthField(256) + big;
    expected.append(QByteArray(1024 - expected.size(), '\0'));
    EXPECT_EQ(raw(), expected);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(bytesOf(list.at(1)), big);
}

TEST_F(SharedMemoryImplTest, PopAndRemoveKeepTheOrderAndZeroWhatTheyFree)
{
    SharedMemoryImpl list("Records");
    ASSERT_TRUE(list.create(128));
    for (const char* text : {"first", "second", "first", "third"})
        ASSERT_TRUE(list.push(record(text)));

    EXPECT_TRUE(list.remove(record("first"))); // only the first of two equal records
    EXPECT_FALSE(list.remove(record("absent")));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(bytesOf(list.at(0)), "second");
    EXPECT_EQ(bytesOf(list.at(1)), "first");
    EXPECT_EQ(bytesOf(list.at(2)), "third");
    // An index outside the list, on either side, gives an empty buffer and not an error.
    EXPECT_TRUE(list.at(3).isEmpty());
    EXPECT_TRUE(list.at(-1).isEmpty());

    EXPECT_EQ(bytesOf(list.pop()), "second");
    // The two records left have moved to the front and take 18 bytes. The 110 behind them must be
    // zero, or old bytes could be read as another record.
    QByteArray expected = lengthField(5) + "first" + lengthField(5) + "third";
    expected.append(QByteArray(128 - expected.size(), '\0'));
    EXPECT_EQ(raw(), expected);

    EXPECT_EQ(bytesOf(list.pop()), "first");
    EXPECT_EQ(bytesOf(list.pop()), "third");
    EXPECT_TRUE(list.pop().isEmpty());
    EXPECT_EQ(raw(), QByteArray(128, '\0'));
}

TEST_F(SharedMemoryImplTest, CapacityBoundsEveryPush)
{
    SharedMemoryImpl list("Records");
    ASSERT_TRUE(list.create(64));
    EXPECT_TRUE(list.push(SharedBuffer())); // stores nothing
    EXPECT_EQ(list.count(), 0);

    // With its length field this record needs 65 bytes, one more than the segment has. The refused
    // push must not leave even a part behind.
    EXPECT_FALSE(list.push(record(QByteArray(61, 'o'))));
    EXPECT_EQ(raw(), QByteArray(64, '\0'));

    // 60 bytes and the length field fill all 64, leaving no room for a closing zero length. The
    // walk must therefore also stop at the segment's end, which count() and at(1) check.
    const QByteArray exact(60, 'e');
    ASSERT_TRUE(list.push(record(exact)));
    EXPECT_FALSE(list.push(record("x")));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(bytesOf(list.at(0)), exact);
    EXPECT_TRUE(list.at(1).isEmpty());
    EXPECT_EQ(bytesOf(list.pop()), exact);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(SharedMemoryImplTest, BadLengthsWrittenByOthersEndTheWalk)
{
    SharedMemoryImpl list("Records");
    ASSERT_TRUE(list.create(64));
    // Three ways a length can be wrong: negative, one byte more than the 60 that can follow the
    // field, and so large that adding the field's 4 bytes in 32 bits would overflow.
    for (const qint32 length : {-5, 61, 0x7fffffff}) {
        // Goes around SharedMemoryImpl, since push would not write such lengths.
        platform::SharedMemorySegment writer("Records");
        ASSERT_TRUE(writer.attach(false));
        std::memcpy(writer.data(), lengthField(length).constData(), 4);
        EXPECT_EQ(list.count(), 0) << length;
        EXPECT_TRUE(list.at(0).isEmpty()) << length;
        EXPECT_TRUE(list.pop().isEmpty()) << length;
    }
}

TEST_F(SharedMemoryImplTest, WithoutAWritableSegmentNothingChanges)
{
    // Before create or attach, the calls must answer with false, zero or an empty buffer.
    SharedMemoryImpl unattached("Records");
    EXPECT_FALSE(unattached.push(record("a")));
    EXPECT_TRUE(unattached.pop().isEmpty());
    EXPECT_TRUE(unattached.at(0).isEmpty());
    EXPECT_EQ(unattached.count(), 0);
    EXPECT_FALSE(unattached.remove(record("a")));
    EXPECT_FALSE(unattached.attach());
    EXPECT_EQ(unattached.error(), QSharedMemory::NotFound);

    SharedMemoryImpl owner("Records");
    ASSERT_TRUE(owner.create(64));
    ASSERT_TRUE(owner.push(record("kept")));
    SharedMemoryImpl reader("Records");
    // A read-only attachment can look at records, but whatever would change the segment is
    // refused. The owner's count at the end confirms that nothing was taken or added.
    ASSERT_TRUE(reader.attach(QSharedMemory::ReadOnly));
    EXPECT_EQ(reader.count(), 1);
    EXPECT_EQ(bytesOf(reader.at(0)), "kept");
    EXPECT_FALSE(reader.push(record("more")));
    EXPECT_TRUE(reader.pop().isEmpty());
    EXPECT_FALSE(reader.remove(record("kept")));
    EXPECT_EQ(owner.count(), 1);

    SharedMemoryImpl rival("Records");
    // The name is in use while owner lives, so a second create fails instead of joining or
    // clearing the segment.
    EXPECT_FALSE(rival.create(64));
    EXPECT_EQ(rival.error(), QSharedMemory::AlreadyExists);
    EXPECT_FALSE(rival.errorString().isEmpty());
}

TEST_F(SharedMemoryImplTest, ExistsOnlyWhileALiveProcessHoldsTheSegment)
{
    AppLogRecorder log;
    EXPECT_FALSE(SharedMemoryImpl::exists("LyncData"));
    // The probe left nothing that would stand in a creator's way.
    {
        SharedMemoryImpl creator("LyncData");
        EXPECT_TRUE(creator.create(1024));
    }
    // The creator went out of scope above, and the segment went with it.
    EXPECT_FALSE(SharedMemoryImpl::exists("LyncData"));

    ChildProcess child([](const auto& tell) {
        SharedMemoryImpl owner("LyncData");
        tell(owner.create(1024) ? 'y' : 'n');
        ChildProcess::waitForParent();
        return 0;
    });
    // Waits until the child has created the segment; probing earlier would be a race.
    ASSERT_EQ(child.hear(), 'y');
    EXPECT_TRUE(SharedMemoryImpl::exists("LyncData"));
    // A killed child runs no destructor, yet its segment must no longer count as existing.
    child.kill();
    EXPECT_FALSE(SharedMemoryImpl::exists("LyncData"));
    // Finding no segment is an ordinary answer and is not logged, unlike the failed probe in the
    // next test.
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(SharedMemoryImplTest, FailedProbeIsLoggedAndReadsAsAbsent)
{
    AppLogRecorder log;
    EXPECT_FALSE(SharedMemoryImpl::exists("../LyncData"));
    EXPECT_TRUE(log.contains("SharedMemoryImpl::exists; probe failed=../LyncData"));
}

TEST_F(SharedMemoryImplTest, RecordsWrittenByAnotherProcessAreReadHere)
{
    SharedMemoryImpl list("LyncData");
    ASSERT_TRUE(list.create(1024));
    // The exit code tells the parent which step failed: 1 for attaching, 2 for a push.
    ChildProcess child([](const auto&) {
        SharedMemoryImpl writer("LyncData");
        if (!writer.attach())
            return 1;
        // The "ö" takes two bytes in UTF-8, so the stored length is 21 for 20 characters; lengths
        // count bytes.
        const QByteArray contact = QString::fromUtf8("sip:jörg@example.com").toUtf8();
        return writer.push(record(contact)) && writer.push(record("bob")) ? 0 : 2;
    });
    ASSERT_EQ(child.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(bytesOf(list.pop())), QString::fromUtf8("sip:jörg@example.com"));
    EXPECT_EQ(bytesOf(list.pop()), "bob");
    EXPECT_TRUE(list.pop().isEmpty());
}

TEST_F(SharedMemoryImplTest, ProcessesPushingAtOnceLoseNoRecord)
{
    constexpr int Each = 300;
    SharedMemoryImpl list("Records");
    // Room for all 600 records: the longest, such as "parent 299", takes 4 + 10 bytes, so 8400
    // would be enough. A failed push therefore cannot be blamed on a full segment.
    ASSERT_TRUE(list.create(16384));
    ChildProcess child([](const auto& tell) {
        SharedMemoryImpl writer("Records");
        if (!writer.attach())
            return 1;
        tell('y');
        ChildProcess::waitForParent();
        for (int i = 0; i < Each; ++i)
            if (!writer.push(record("child " + QByteArray::number(i))))
                return 2;
        return 0;
    });
    ASSERT_EQ(child.hear(), 'y');
    // Releases the child only once it is attached, so that both loops push at about the same time.
    child.tell('g');
    for (int i = 0; i < Each; ++i)
        ASSERT_TRUE(list.push(record("parent " + QByteArray::number(i))));
    // The child's pushes must be finished before the records are counted.
    ASSERT_EQ(child.exitCode(), 0);

    ASSERT_EQ(list.count(), 2 * Each);
    int nextChild = 0;
    int nextParent = 0;
    for (SharedBuffer next = list.pop(); !next.isEmpty(); next = list.pop()) {
        const QByteArray text = bytesOf(next);
        // Each writer's records keep their order and arrive whole.
        if (text.startsWith("child "))
            EXPECT_EQ(text, "child " + QByteArray::number(nextChild++));
        else
            EXPECT_EQ(text, "parent " + QByteArray::number(nextParent++));
    }
    EXPECT_EQ(nextChild, Each);
    EXPECT_EQ(nextParent, Each);
}

TEST_F(SharedMemoryImplTest, OneObjectServesSeveralThreads)
{
    SharedMemoryImpl list("Records");
    // The 200 records need at most 8 bytes each, 1600 in all, so none is refused for lack of room.
    ASSERT_TRUE(list.create(4096));
    constexpr int Threads = 4;
    constexpr int Each = 50;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([&list, t] {
            for (int i = 0; i < Each; ++i)
                list.push(record(QByteArray::number(t * 1000 + i)));
        });
    for (auto& writer : writers)
        writer.join();
    ASSERT_EQ(list.count(), Threads * Each);
    // The pushed numbers are all different, so a set of 200 shows that none was doubled or damaged
    // into another; the count alone would not.
    std::set<std::string> seen;
    for (SharedBuffer next = list.pop(); !next.isEmpty(); next = list.pop())
        seen.insert(bytesOf(next).toStdString());
    EXPECT_EQ(seen.size(), static_cast<size_t>(Threads * Each));
}
