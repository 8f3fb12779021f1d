/*
 * Checks how FrameSender moves frames from a WriteQueue into a transport, without sockets, threads
 * or real time. A scripted transport decides how each write ends, and a clock moved by hand
 * supplies the time of a stall. One step() writes until nothing is left (Idle), the transport
 * blocks (Blocked) or the connection is lost (Failed), and the next step() continues from the
 * state left behind. The tests compare the bytes taken, the frames reported as sent and what
 * remains in the queue.
 */
#include "protocol/connector/FrameSender.h"
#include "protocol/connector/Frame.h"
#include "protocol/connector/Transport.h"
#include "protocol/connector/WriteQueue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace {

// Takes at most `chunk` bytes per write and answers with scripted results
// first; records what it took.
class ScriptedTransport : public Transport
{
public:
    int start(int, platform::WakeupSignal*, const std::function<bool()>&) override { return 0; }
    Result read(char*, size_t) override
    {
        Result result;
        result.status = WouldBlock;
        return result;
    }
    // A scripted result other than Done is returned at once and takes no bytes. A Done entry is
    // used up and falls through to a normal write, as does an empty script. With Done, WouldBlock
    // the first write takes 3 bytes, the second none, and the third goes on.
    Result write(const char* data, size_t size) override
    {
        if (!script.empty()) {
            const Result scripted = script.front();
            script.pop_front();
            if (scripted.status != Done)
                return scripted;
        }
        Result result;
        result.bytes = static_cast<long>(std::min(size, chunk));
        taken.append(data, static_cast<size_t>(result.bytes));
        return result;
    }
    bool hasPendingBytes() const override { return false; }
    void release() override {}

    std::deque<Result> script; // a Done entry lets one write through
    // Smaller than the 8-byte frame header, so even an empty frame cannot go out in one write.
    size_t chunk = 3;
    std::string taken;
};

Transport::Result resultOf(Transport::Status status, bool wantsRead = false, int errorCode = 0)
{
    Transport::Result result;
    result.status = status;
    result.wantsRead = wantsRead;
    result.errorCode = errorCode;
    return result;
}

class FrameSenderTest : public ::testing::Test
{
protected:
    // Starts away from the clock's epoch, so a stall time that was never set would not compare
    // equal to it.
    std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
    WriteQueue queue;
    std::vector<std::pair<std::string, bool>> sent;
    // Declared after queue, which its constructor takes by name. The clock function reads now
    // through the fixture, so a test that changes now changes the sender's time.
    FrameSender sender{queue, false, [this] { return now; },
                       [this](const std::string& frame, bool keepalive) { sent.emplace_back(frame, keepalive); }};
    ScriptedTransport transport;
};

} // namespace

TEST_F(FrameSenderTest, TheKeepaliveGoesFirstAndPartialWritesMakeWholeFrames)
{
    const std::string first = MakeFrame("<first/>", 1);
    const std::string second = MakeFrame("<second/>", 2);
    const std::string keepalive = MakeFrame("<keepalive/>", 3);
    queue.push(first, false, false);
    queue.push(second, false, false);
    // Queued last but expected first: the keepalive overtakes both waiting frames.
    sender.queueKeepalive(keepalive);
    EXPECT_TRUE(sender.keepaliveQueued());

    EXPECT_EQ(sender.step(transport), FrameSender::Idle);
    EXPECT_FALSE(sender.keepaliveQueued());
    EXPECT_EQ(transport.taken, keepalive + first + second);
    // One entry for each whole frame, not for each write, with the flag set only for the
    // keepalive.
    const std::vector<std::pair<std::string, bool>> expected{{keepalive, true}, {first, false}, {second, false}};
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(sender.stalled());
}

TEST_F(FrameSenderTest, ABlockedFrameGoesOnWhereItStoppedAndTheStallKeepsItsStart)
{
    const std::string frame = MakeFrame("<request/>", 5);
    queue.push(frame, false, false);
    // The frame has 18 bytes: 3 are taken, then the transport blocks with 15 left.
    transport.script = {resultOf(Transport::Done), resultOf(Transport::WouldBlock)};
    EXPECT_EQ(sender.step(transport), FrameSender::Blocked);
    EXPECT_TRUE(sender.stalled());
    EXPECT_EQ(sender.stalledSince(), now);
    EXPECT_TRUE(sender.waitsForWritable());

    const auto stalledAt = now;
    now += std::chrono::seconds(5);
    // Five seconds on, this attempt blocks again without taking a byte, so the stall must still
    // count from the first block, not from now.
    transport.script = {resultOf(Transport::WouldBlock, true)};
    EXPECT_EQ(sender.step(transport), FrameSender::Blocked);
    EXPECT_EQ(sender.stalledSince(), stalledAt);
    // TLS must read first: waiting for writability would spin.
    EXPECT_FALSE(sender.waitsForWritable());

    // The script is used up, so the remaining 15 bytes go out. Equality with the frame shows that
    // none was lost or sent twice.
    EXPECT_EQ(sender.step(transport), FrameSender::Idle);
    EXPECT_EQ(transport.taken, frame);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sender.stalled());
    EXPECT_FALSE(sender.waitsForWritable());
}

TEST_F(FrameSenderTest, AFailedQueuedFrameGoesBackWholeToTheFrontAndAKeepaliveDoesNot)
{
    struct Case
    {
        bool keepalive;
        Transport::Status status;
    };
    const Case cases[] = {{false, Transport::Failed}, {false, Transport::Closed}, {true, Transport::Failed}};
    for (const Case& test : cases) {
        // Each case gets its own queue, sender and transport, so a failed state cannot carry over
        // to the next.
        WriteQueue caseQueue;
        FrameSender caseSender(
            caseQueue, false, [this] { return now; }, [](const std::string&, bool) {});
        ScriptedTransport caseTransport;
        caseQueue.push(MakeFrame("<seven/>", 7), false, false);
        caseQueue.push(MakeFrame("<eight/>", 8), false, false);
        if (test.keepalive)
            caseSender.queueKeepalive(MakeFrame("<keepalive/>", 9));
        // Three bytes leave before the failure, so it always strikes a frame that is partly sent:
        // frame 7 in the first two cases, the keepalive in the third, where frame 7 has not begun.
        caseTransport.script = {resultOf(Transport::Done), resultOf(test.status, false, EPIPE)};
        EXPECT_EQ(caseSender.step(caseTransport), FrameSender::Failed) << test.keepalive;
        EXPECT_EQ(caseSender.errorCode(), EPIPE);
        // A keepalive is not queued again; a queued frame is, whole.
        EXPECT_EQ(caseQueue.dump(), "invokeId=7,true;invokeId=8,true;") << test.keepalive << " " << test.status;
        // The frame is sent again from its first byte.
        caseTransport.taken.clear();
        EXPECT_EQ(caseSender.step(caseTransport), FrameSender::Idle);
        EXPECT_EQ(caseTransport.taken, MakeFrame("<seven/>", 7) + MakeFrame("<eight/>", 8));
    }
}
