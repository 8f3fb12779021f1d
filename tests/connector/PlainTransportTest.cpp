/*
 * Checks what PlainTransport reports over a real loopback connection: an empty socket, a bulk
 * transfer, an orderly close and a reset. SetUp connects the sockets before each test. The
 * transport works on the client end, while the tests drive the peer socket directly.
 */
#include "TransportTestSupport.h"

#include "protocol/connector/PlainTransport.h"

#include <cerrno>

namespace {

// A client socket with a plain transport, and the server's end of it.
class PlainTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so the client has to ask the listener for it
        // afterwards.
        ASSERT_TRUE(listener.listen("127.0.0.1", 0));
        ASSERT_TRUE(connectTo(client, listener.port()));
        peer = listener.accept(10000, nullptr);
        ASSERT_TRUE(peer.isOpen());
        ASSERT_EQ(transport.start(1000, nullptr, {}), 0);
    }

    platform::TcpListener listener;
    platform::TcpSocket client;
    platform::TcpSocket peer;
    // Declared after client because its initializer uses it; the socket is connected only later,
    // in SetUp.
    PlainTransport transport{client};
};

} // namespace

TEST_F(PlainTransportTest, BytesGoBothWaysAndAnEmptySocketWouldBlock)
{
    char buffer[16];
    EXPECT_EQ(transport.read(buffer, sizeof buffer).status, Transport::WouldBlock);
    EXPECT_FALSE(transport.hasPendingBytes());

    // More than the socket buffers may take: the peer reads while the
    // transport writes, whatever the kernel's buffer sizes.
    std::string out(300000, 'x');
    // Marker letters among the x's make a lost or shifted block show: index 0 gets 'a', index 4099
    // gets 'r' (4099 % 26 = 17).
    for (size_t i = 0; i < out.size(); i += 4099)
        out[i] = static_cast<char>('a' + i % 26);
    size_t written = 0;
    std::string atPeer;
    char chunk[16384];
    while (atPeer.size() < out.size()) {
        if (written < out.size()) {
            const Transport::Result result = transport.write(out.data() + written, out.size() - written);
            ASSERT_TRUE(result.status == Transport::Done || result.status == Transport::WouldBlock);
            if (result.status == Transport::Done)
                written += static_cast<size_t>(result.bytes);
        }
        // Waiting for the peer to become readable here would time out, as it already has every
        // byte written.
        if (atPeer.size() == written) {
            // Nothing in flight: wait until the socket takes bytes again.
            ASSERT_EQ(client.wait(false, true, 10000, nullptr).outcome, platform::SocketWait::Ready);
            continue;
        }
        ASSERT_EQ(peer.wait(true, false, 10000, nullptr).outcome, platform::SocketWait::Ready);
        const long got = peer.receive(chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        atPeer.append(chunk, static_cast<size_t>(got));
    }
    EXPECT_EQ(written, out.size());
    EXPECT_EQ(atPeer, out);

    ASSERT_EQ(peer.send("hello", 5), 5);
    std::string received;
    EXPECT_EQ(readUpTo(client, transport, 5, received), Transport::Done);
    EXPECT_EQ(received, "hello");
}

TEST_F(PlainTransportTest, AnOrderlyEndReadsAsClosed)
{
    ASSERT_EQ(peer.send("last", 4), 4);
    peer.close();
    std::string received;
    // Asking for 100 bytes when 4 were sent makes the read run on into the close.
    EXPECT_EQ(readUpTo(client, transport, 100, received), Transport::Closed);
    EXPECT_EQ(received, "last");
}

TEST_F(PlainTransportTest, AResetPeerFailsReadsAndWritesWithTheSystemCode)
{
    peer.abort();
    // Without this wait the read could run before the reset arrives and report WouldBlock.
    ASSERT_EQ(client.wait(true, false, 10000, nullptr).outcome, platform::SocketWait::Ready);
    char buffer[16];
    const Transport::Result read = transport.read(buffer, sizeof buffer);
    EXPECT_EQ(read.status, Transport::Failed);
    EXPECT_EQ(read.errorCode, ECONNRESET);
    // The read has already taken the socket's pending ECONNRESET, so this later write gets EPIPE;
    // swapping the two calls would swap the codes.
    const Transport::Result written = transport.write("x", 1);
    EXPECT_EQ(written.status, Transport::Failed);
    EXPECT_EQ(written.bytes, 0);
    EXPECT_EQ(written.errorCode, EPIPE);
}
