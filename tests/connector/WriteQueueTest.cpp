#include "protocol/connector/WriteQueue.h"
#include "protocol/connector/Frame.h"

#include <gtest/gtest.h>

TEST(WriteQueue, PlainModeIgnoresReadyAndKeepsOrder)
{
    WriteQueue queue;
    queue.push(MakeFrame("<a/>", 1), true, false);
    queue.push(MakeFrame("<b/>", 2), true, false);
    EXPECT_EQ(queue.dump(), "invokeId=1,true;invokeId=2,true;");
    WriteQueue::Item item;
    ASSERT_TRUE(queue.takeFront(false, item));
    EXPECT_EQ(ReadInvokeId(item.frame), 1);
    // A frame that could not go out returns to the front.
    queue.putBackFront(item);
    ASSERT_TRUE(queue.takeFront(false, item));
    EXPECT_EQ(ReadInvokeId(item.frame), 1);
    ASSERT_TRUE(queue.takeFront(false, item));
    EXPECT_EQ(ReadInvokeId(item.frame), 2);
    EXPECT_FALSE(queue.takeFront(false, item));
}

TEST(WriteQueue, ChunkModeHoldsThrottledFramesBehindOthers)
{
    WriteQueue queue;
    queue.push(MakeFrame("<m1/>", 1), true, true); // first in an empty queue: ready
    queue.push(MakeFrame("<m2/>", 2), true, true); // throttled behind: held
    queue.push(MakeFrame("<l/>", 3), false, true); // not throttled: ready, but waits behind m2
    EXPECT_EQ(queue.dump(), "invokeId=1,true;invokeId=2,false;invokeId=3,true;");
    WriteQueue::Item item;
    ASSERT_TRUE(queue.takeFront(true, item));
    EXPECT_FALSE(queue.takeFront(true, item)) << "the held front item blocks the rest";
}

TEST(WriteQueue, AnswerTimesPaceTheChunk)
{
    WriteQueue queue;
    queue.push(MakeFrame("<x/>", 0), true, true);
    for (int id = 1; id <= 3; ++id)
        queue.push(MakeFrame("<m/>", id), true, true);
    WriteQueue::Item item;
    ASSERT_TRUE(queue.takeFront(true, item)); // three held frames remain
    EXPECT_EQ(queue.dump(), "invokeId=1,false;invokeId=2,false;invokeId=3,false;");

    queue.adaptChunkSize(2.0, 0); // fast answer: chunk 2, two released
    EXPECT_EQ(queue.chunkSize(), 2);
    EXPECT_EQ(queue.dump(), "invokeId=1,true;invokeId=2,true;invokeId=3,false;");

    queue.adaptChunkSize(7.0, 0); // slow answer: chunk 1, one more released
    EXPECT_EQ(queue.chunkSize(), 1);
    EXPECT_EQ(queue.dump(), "invokeId=1,true;invokeId=2,true;invokeId=3,true;");

    queue.adaptChunkSize(7.0, 0);
    EXPECT_EQ(queue.chunkSize(), 1) << "never below 1";

    // A synchronous answer (no send time) releases without resizing.
    queue.push(MakeFrame("<m/>", 4), true, true);
    queue.adaptChunkSize(-1.0, 0);
    EXPECT_EQ(queue.chunkSize(), 1);
    EXPECT_EQ(queue.dump(), "invokeId=1,true;invokeId=2,true;invokeId=3,true;invokeId=4,true;");
}
