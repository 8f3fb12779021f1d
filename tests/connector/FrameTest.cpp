/*
 * Checks the frame format and the assembler that cuts a byte stream back into frames. A frame is a
 * length in its first four bytes, an invoke id of four digits and the body, and the length counts
 * the 8 header bytes as well. Bytes go into the assembler with append() in pieces of whatever
 * size, and next() is then called until it answers NeedMore. Besides whole frames it can report a
 * bad length or a frame dropped for lack of memory.
 */
#include "protocol/connector/Frame.h"
#include "protocol/connector/FrameAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <vector>

namespace {

// Stops at the first result that is not a ready frame. Dropped ends it too, so a caller that
// expects drops has to call next() itself.
std::vector<std::string> drain(FrameAssembler& assembler)
{
    std::vector<std::string> frames;
    std::string frame;
    while (assembler.next(frame) == FrameAssembler::FrameReady)
        frames.push_back(frame);
    return frames;
}

} // namespace

TEST(MakeFrame, WritesLengthAndPaddedInvokeId)
{
    // The literal is in two parts because a hex escape takes in all hex digits that follow, here
    // those of 0007. The length of 8 is given since the string begins with zero bytes.
    EXPECT_EQ(MakeFrame("", 7), std::string("\0\0\0\x08"
                                            "0007",
                                            8));
    // 300 bytes of body and 8 of header make 308, which is 0x134: the bytes 00, 01 and 34 checked
    // below.
    const std::string frame = MakeFrame(std::string(300, 'x'), 1234);
    ASSERT_EQ(frame.size(), 308u);
    EXPECT_EQ(frame[0], '\0');
    EXPECT_EQ(static_cast<unsigned char>(frame[1]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(frame[2]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(frame[3]), 0x34);
    EXPECT_EQ(frame.substr(4, 4), "1234");
    EXPECT_EQ(ReadFrameLength(frame.data()), 308u);
    EXPECT_EQ(FrameText(frame), std::string(300, 'x'));
}

TEST(MakeFrame, LengthUsesAllThreeBytes)
{
    // Less 8 for the header, so that the whole frame has the length 0x012345. Its three bytes all
    // differ, so a swapped pair would be noticed.
    const std::string frame = MakeFrame(std::string(0x012345 - 8, 'b'), 9999);
    EXPECT_EQ(static_cast<unsigned char>(frame[1]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(frame[2]), 0x23);
    EXPECT_EQ(static_cast<unsigned char>(frame[3]), 0x45);
    EXPECT_EQ(ReadInvokeId(frame), 9999);
}

TEST(ReadInvokeId, ReadsOnlyTheFourHeaderBytes)
{
    // Leading blanks are skipped and reading ends at the first character that is no digit: 12x4
    // gives 12, and abcd gives 0.
    const struct
    {
        std::string idField;
        std::string body;
        int expected;
    } cases[] = {
        {"0042", "<a/>", 42}, {"0042", "1234", 42}, // a body starting with digits is not read into the id
        {" 042", "", 42},     {"12x4", "", 12},     {"abcd", "", 0}, {"9999", "", 9999},
    };
    for (const auto& c : cases) {
        // The length field stays zero, because the id is read from its fixed place whatever the
        // length says.
        const std::string frame = std::string("\0\0\0\0", 4) + c.idField + c.body;
        EXPECT_EQ(ReadInvokeId(frame), c.expected) << c.idField << c.body;
    }
}

TEST(FrameAssembler, ReassemblesFramesWhateverTheSplit)
{
    std::string stream;
    std::vector<std::string> sent;
    for (int i = 0; i < 20; ++i) {
        // Bodies grow by 37 bytes from frame to frame, from 0 to 703, so the frame borders fall at
        // uneven places in the stream.
        sent.push_back(MakeFrame("<m n=\"" + std::to_string(i) + "\">" + std::string(i * 37, 'z') + "</m>", i));
        stream += sent.back();
    }
    // A fixed seed gives the same splits on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Pieces of up to 1 or 3 bytes cut through the length field itself; the largest setting can
    // bring several frames in one append.
    for (size_t maxPiece : {size_t(1), size_t(3), size_t(5), size_t(64), stream.size()}) {
        FrameAssembler assembler;
        std::vector<std::string> received;
        size_t offset = 0;
        while (offset < stream.size()) {
            const size_t piece = std::min(stream.size() - offset, 1 + random() % maxPiece);
            assembler.append(stream.data() + offset, piece);
            offset += piece;
            for (std::string& frame : drain(assembler))
                received.push_back(frame);
        }
        EXPECT_EQ(received, sent) << "pieces up to " << maxPiece;
        EXPECT_EQ(assembler.bytesHeld(), 0u);
    }
}

TEST(FrameAssembler, LengthIsKnownOnlyOnceFourBytesAreHeld)
{
    const std::string frame = MakeFrame("<a/>", 1);
    FrameAssembler assembler;
    // Three bytes leave the length incomplete, reported as -1. The fourth completes it: 8 of
    // header and 4 of body are 12.
    assembler.append(frame.data(), 3);
    EXPECT_EQ(assembler.expectedLength(), -1);
    std::string out;
    EXPECT_EQ(assembler.next(out), FrameAssembler::NeedMore);
    assembler.append(frame.data() + 3, 1);
    EXPECT_EQ(assembler.expectedLength(), 12);
    assembler.append(frame.data() + 4, frame.size() - 4);
    EXPECT_EQ(assembler.next(out), FrameAssembler::FrameReady);
    EXPECT_EQ(out, frame);
}

TEST(FrameAssembler, RefusesLengthBelowHeaderSize)
{
    // The length includes the header, so values below 8 cannot be right, and there is no telling
    // where the next frame would begin.
    for (int length : {0, 1, 7}) {
        FrameAssembler assembler;
        const std::string bytes = std::string("\0\0\0", 3) + static_cast<char>(length) + "0001<a/>";
        assembler.append(bytes.data(), bytes.size());
        std::string out;
        EXPECT_EQ(assembler.next(out), FrameAssembler::BadLength) << length;
        EXPECT_EQ(assembler.badLength(), static_cast<size_t>(length));
    }
    // Exactly the header is a valid, empty frame.
    FrameAssembler assembler;
    const std::string empty = MakeFrame("", 5);
    assembler.append(empty.data(), empty.size());
    std::string out;
    EXPECT_EQ(assembler.next(out), FrameAssembler::FrameReady);
}

TEST(FrameAssembler, HoldsAnIncompleteFrameUntilItsBytesCome)
{
    const std::string frame = MakeFrame(std::string(5000, 'q'), 3);
    FrameAssembler assembler;
    // 4000 of 5008 bytes. Asking for a frame now must not use up what is held.
    assembler.append(frame.data(), 4000);
    std::string out;
    EXPECT_EQ(assembler.next(out), FrameAssembler::NeedMore);
    EXPECT_EQ(assembler.bytesHeld(), 4000u);
    assembler.append(frame.data() + 4000, frame.size() - 4000);
    EXPECT_EQ(assembler.next(out), FrameAssembler::FrameReady);
    EXPECT_EQ(out, frame);
}

// A frame of 16 MiB must not leave a buffer of 16 MiB (or 32, after doubling)
// behind: the frame takes the buffer with it and a small one follows.
TEST(FrameAssembler, ALargeFrameLeavesNoLargeBufferBehind)
{
    const std::string large = MakeFrame(std::string(2 * 1024 * 1024, 'L'), 9999);
    const std::string small = MakeFrame("<after/>", 4);
    const std::string stream = large + small;
    FrameAssembler assembler;
    std::vector<std::string> received;
    size_t largestCapacity = 0;
    // The large frame has 2097160 bytes, so 128 reads leave 8 of them for the last read, which
    // also brings the whole small frame.
    for (size_t offset = 0; offset < stream.size(); offset += 16384) {
        assembler.append(stream.data() + offset, std::min<size_t>(16384, stream.size() - offset));
        // Measured before draining, because a frame handed out takes the buffer with it.
        largestCapacity = std::max(largestCapacity, assembler.capacity());
        for (std::string& frame : drain(assembler))
            received.push_back(frame);
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], large);
    EXPECT_EQ(received[1], small);
    // The limit is about 2.5 MiB. Doubling up from 16 KiB would pass 2 MiB, which is 8 bytes too
    // small, and end at 4 MiB.
    EXPECT_LT(largestCapacity, large.size() + large.size() / 4) << "room set aside once, not doubled";
    EXPECT_LE(assembler.capacity(), FrameAssembler::KeepCapacity);
}

// No memory for a frame: that frame is left out, whether it was still coming
// in or already whole, and the frames around it arrive as sent.
TEST(FrameAssembler, AFrameWithoutMemoryIsDroppedAndTheStreamStaysInStep)
{
    const std::string before = MakeFrame("<before/>", 1);
    const std::string unstorable = MakeFrame(std::string(300000, 'U'), 42);
    const std::string after = MakeFrame("<after/>", 2);
    const std::string stream = before + unstorable + after;
    const struct
    {
        const char* name;
        size_t piece;
    } cases[] = {
        {"arriving in reads", 16384},
        {"whole in one read", stream.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function given here is called with byte counts and stands for a failing allocation
        // by throwing. In the second case the read of 300041 bytes passes and the request for the
        // frame of 300008 is the one that fails.
        FrameAssembler assembler([&](size_t bytes) {
            // The one read that brings the whole stream still fits.
            if (bytes >= unstorable.size() && bytes != stream.size())
                throw std::bad_alloc();
        });
        std::vector<std::string> received;
        int dropped = 0;
        for (size_t offset = 0; offset < stream.size(); offset += c.piece) {
            assembler.append(stream.data() + offset, std::min(c.piece, stream.size() - offset));
            std::string frame;
            // Written out instead of using drain(), which would stop at the dropped frame and
            // leave the one behind it unread.
            for (;;) {
                const FrameAssembler::Result result = assembler.next(frame);
                if (result == FrameAssembler::FrameReady) {
                    received.push_back(frame);
                } else if (result == FrameAssembler::Dropped) {
                    ++dropped;
                    EXPECT_EQ(assembler.droppedInvokeId(), 42);
                    EXPECT_EQ(assembler.droppedLength(), unstorable.size());
                } else {
                    // A bad length here would mean that the assembler had lost its place in the
                    // stream.
                    ASSERT_EQ(result, FrameAssembler::NeedMore);
                    break;
                }
            }
        }
        // The frame is spread over 19 reads in the first case, yet it is reported once, not once
        // per read.
        EXPECT_EQ(dropped, 1);
        EXPECT_EQ(received, (std::vector<std::string>{before, after}));
        EXPECT_EQ(assembler.bytesHeld(), 0u);
    }
}
