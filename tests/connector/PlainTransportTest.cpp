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
        ASSERT_TRUE(listener.listen("127.0.0.1", 0));
        ASSERT_TRUE(connectTo(client, listener.port()));
        peer = listener.accept(10000, nullptr);
        ASSERT_TRUE(peer.isOpen());
        ASSERT_EQ(transport.start(1000, nullptr, {}), 0);
    }

    platform::TcpListener listener;
    platform::TcpSocket client;
    platform::TcpSocket peer;
    PlainTransport transport{client};
};

} // namespace

TEST_F(PlainTransportTest, BytesGoBothWaysAndAnEmptySocketWouldBlock)
{
    char buffer[16];
    EXPECT_EQ(transport.read(buffer, sizeof buffer).status, Transport::WouldBlock);
    EXPECT_FALSE(transport.hasPendingBytes());

    const std::string out(100000, 'x');
    EXPECT_EQ(writeAll(client, transport, out).status, Transport::Done);
    std::string atPeer;
    while (atPeer.size() < out.size()) {
        ASSERT_EQ(peer.wait(true, false, 10000, nullptr).outcome, platform::SocketWait::Ready);
        const long got = peer.receive(buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        atPeer.append(buffer, static_cast<size_t>(got));
    }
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
    EXPECT_EQ(readUpTo(client, transport, 100, received), Transport::Closed);
    EXPECT_EQ(received, "last");
}

TEST_F(PlainTransportTest, AResetPeerFailsReadsAndWritesWithTheSystemCode)
{
    peer.abort();
    ASSERT_EQ(client.wait(true, false, 10000, nullptr).outcome, platform::SocketWait::Ready);
    char buffer[16];
    const Transport::Result read = transport.read(buffer, sizeof buffer);
    EXPECT_EQ(read.status, Transport::Failed);
    EXPECT_EQ(read.errorCode, ECONNRESET);
    const Transport::Result written = transport.write("x", 1);
    EXPECT_EQ(written.status, Transport::Failed);
    EXPECT_EQ(written.bytes, 0);
    EXPECT_EQ(written.errorCode, EPIPE);
}
