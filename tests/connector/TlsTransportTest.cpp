/*
 * Runs TlsTransport over a loopback socket against a fake TLS server. The TCP connection comes
 * first, then start performs the handshake, and only after that do frames pass. The tests cover a
 * full exchange, a handshake that gets no answer and a certificate from another issuer, judging
 * them by return values, socket state and log lines.
 */
#include "TransportTestSupport.h"

#include "protocol/connector/Frame.h"
#include "protocol/connector/TlsTransport.h"

#include "support/ProtocolLogCapture.h"
#include "tools/fakeserver/FakeServer.h"

TEST(TlsTransportTest, HandshakeLogsThePeerAndFramesGoBothWays)
{
    ProtocolLogCapture log;
    FakeServer server;
    ASSERT_TRUE(server.isListening());
    platform::TcpSocket socket;
    ASSERT_TRUE(connectTo(socket, server.port()));
    TlsTransport transport(socket);
    ASSERT_EQ(transport.start(10000, nullptr, {}), 0);
    EXPECT_TRUE(log.sink().contains("TCP SSL Connection OK"));
    EXPECT_TRUE(log.sink().contains("Server certificate SHA-256 fingerprint: " + server.certificateFingerprint()));
    // The text has to match the logged spelling letter for letter, or this check would pass
    // whatever was logged. The foreign issuer test expects the same text to be present.
    EXPECT_FALSE(log.sink().contains("Invaild certificate issuer"));
    ASSERT_TRUE(server.waitForClient());

    // Encrypted on the wire: the server reads the frame the transport wrote.
    EXPECT_EQ(writeAll(socket, transport, MakeFrame("<keepalive/>", 42)).status, Transport::Done);
    const auto frame = server.waitForFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->invokeId, 42);
    EXPECT_EQ(frame->body, "<keepalive/>");

    // The transport hands over raw bytes, so the comparison needs the whole encoded frame, not
    // just its body.
    const std::string answer = FakeServer::frameBytes(42, "<answer/>");
    ASSERT_TRUE(server.sendFrame(42, "<answer/>"));
    std::string received;
    EXPECT_EQ(readUpTo(socket, transport, answer.size(), received), Transport::Done);
    EXPECT_EQ(received, answer);

    ASSERT_TRUE(server.closeClient());
    // Without this, readUpTo would find the old answer already long enough for the 1 byte wanted
    // and return Done without reading.
    received.clear();
    EXPECT_NE(readUpTo(socket, transport, 1, received), Transport::Done);
    EXPECT_TRUE(received.empty());
    transport.release();
}

TEST(TlsTransportTest, AServerThatNeverAnswersTheHandshakeFailsItAndClosesTheSocket)
{
    ProtocolLogCapture log;
    FakeServer::Options options;
    options.answerHandshake = false;
    FakeServer server(options);
    ASSERT_TRUE(server.isListening());
    platform::TcpSocket socket;
    ASSERT_TRUE(connectTo(socket, server.port()));
    TlsTransport transport(socket);
    // The server accepts the TCP connection but stays silent, so the short limit of 50 ends the
    // handshake.
    EXPECT_EQ(transport.start(50, nullptr, {}), 1);
    EXPECT_FALSE(socket.isOpen());
    EXPECT_TRUE(log.sink().contains("SSL: connect failed"));
    EXPECT_FALSE(log.sink().contains("TCP SSL Connection OK"));
}

TEST(TlsTransportTest, AForeignIssuerIsReported)
{
    ProtocolLogCapture log;
    FakeServer::Options options;
    options.organisation = "Elsewhere";
    FakeServer server(options);
    ASSERT_TRUE(server.isListening());
    platform::TcpSocket socket;
    ASSERT_TRUE(connectTo(socket, server.port()));
    TlsTransport transport(socket);
    // A foreign issuer does not fail the handshake: start still returns 0 and the log line is the
    // sign of it.
    ASSERT_EQ(transport.start(10000, nullptr, {}), 0);
    EXPECT_TRUE(log.sink().contains("Invaild certificate issuer"));
}
