/*
 * Runs TLS client connections over real TCP sockets to a local fake server and checks the
 * handshake, the data flow and the ways both can end. connectTo() supplies the connected socket,
 * connect() does the handshake on it, and readSome() alternates between reading and waiting on the
 * same socket. Each test declares the socket before the TLS object, so the socket is destroyed
 * last.
 */
#include "platform/TlsConnection.h"
#include "platform/TcpSocket.h"
#include "platform/WakeupSignal.h"

#include "support/FakeServer.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

using platform::TlsConnection;

namespace {

// A TCP connection to the fake server, ready for the TLS handshake.
platform::TcpSocket connectTo(const FakeServer& server)
{
    platform::TcpSocket socket;
    const platform::ResolveResult resolved = platform::TcpSocket::resolve("127.0.0.1", server.port());
    // On failure the socket is returned without a connection; callers find out by asserting
    // isOpen().
    if (resolved.addresses.empty() || !socket.open(resolved.addresses.front()))
        return socket;
    int errorCode = 0;
    if (socket.connect(resolved.addresses.front(), 5000, nullptr, errorCode) != platform::TcpSocket::Connected)
        socket.close();
    return socket;
}

// Reads until size bytes came or the connection ends; the last status.
TlsConnection::IoStatus readSome(TlsConnection& tls, platform::TcpSocket& socket, std::string& got, size_t size)
{
    // This value is returned only if no read is needed, that is, if got already holds size bytes.
    TlsConnection::IoStatus status = TlsConnection::Failed;
    while (got.size() < size) {
        char buffer[256];
        const long bytes = tls.read(buffer, sizeof buffer, status);
        if (bytes > 0) {
            got.append(buffer, static_cast<size_t>(bytes));
            continue;
        }
        // Without bytes, only the two "want" states can be continued. Anything else, such as
        // Closed or Failed, is final and goes to the caller.
        if (status != TlsConnection::WantRead && status != TlsConnection::WantWrite)
            return status;
        // The wait follows the direction TLS asked for, not the direction of the call: a TLS read
        // can need the socket to become writable first. A timeout returns the "want" status, so
        // the caller can tell it from a closed stream.
        if (socket.wait(status == TlsConnection::WantRead, status == TlsConnection::WantWrite, 10000, nullptr)
                .outcome != platform::SocketWait::Ready)
            return status;
    }
    return status;
}

} // namespace

TEST(TlsConnectionTest, CarriesBytesBothWaysAndReadsThePeersCloseAsClosed)
{
    FakeServer server;
    platform::TcpSocket socket = connectTo(server);
    ASSERT_TRUE(socket.isOpen());
    TlsConnection tls;
    ASSERT_EQ(tls.connect(socket, 10000, nullptr, {}), TlsConnection::Established) << tls.errorText();

    const TlsConnection::PeerInfo peer = tls.peerInfo();
    EXPECT_TRUE(peer.hasCertificate);
    EXPECT_NE(peer.subject.find("Quorvan"), std::string::npos) << peer.subject;
    // Comparing with the server's own fingerprint shows that the certificate reported is the one
    // the server presented.
    EXPECT_EQ(peer.sha256Fingerprint, server.certificateFingerprint());
    EXPECT_EQ(peer.protocol, "TLSv1.3");
    EXPECT_FALSE(peer.cipher.empty());

    const std::string frame = FakeServer::frameBytes(1, "<hello/>");
    TlsConnection::IoStatus status = TlsConnection::Failed;
    ASSERT_EQ(tls.write(frame.data(), frame.size(), status), static_cast<long>(frame.size()));
    EXPECT_EQ(status, TlsConnection::Done);
    EXPECT_TRUE(server.waitForFrameContaining("<hello/>"));

    ASSERT_TRUE(server.sendRaw("from the server"));
    std::string got;
    // 15 is the length of "from the server", so the loop ends as soon as the whole text is there,
    // even if it comes in pieces.
    readSome(tls, socket, got, 15);
    EXPECT_EQ(got, "from the server");

    ASSERT_TRUE(server.closeClient());
    got.clear();
    // One byte is asked for and none will come, so the loop can end only by a final status or a
    // timeout.
    EXPECT_EQ(readSome(tls, socket, got, 1), TlsConnection::Closed) << "a close without close-notify ends the stream";
    tls.release();
    EXPECT_FALSE(tls.isOpen());
    // After release() even a read of zero bytes reports Failed. The string is empty here, but
    // &got[0] is still a valid address, that of its terminator.
    EXPECT_EQ(tls.read(&got[0], 0, status), 0);
    EXPECT_EQ(status, TlsConnection::Failed);
}

// Old phone-system servers speak nothing newer than TLS 1.0.
TEST(TlsConnectionTest, ReachesAServerOfTlsOnePointZero)
{
    FakeServer::Options options;
    // The server's upper limit forces the old version; the client has to accept it without being
    // given any special setting.
    options.maxTlsVersion = TLS1_VERSION;
    FakeServer server(options);
    platform::TcpSocket socket = connectTo(server);
    ASSERT_TRUE(socket.isOpen());
    TlsConnection tls;
    ASSERT_EQ(tls.connect(socket, 10000, nullptr, {}), TlsConnection::Established) << tls.errorText();
    EXPECT_EQ(tls.peerInfo().protocol, "TLSv1");
}

// A server that never answers the handshake: the deadline or a stop ends it;
// a wake-up that is no stop is consumed and the handshake waits on.
TEST(TlsConnectionTest, SilentHandshakeEndsAtItsDeadlineOrAtAStop)
{
    FakeServer::Options options;
    options.answerHandshake = false;
    FakeServer server(options);
    const struct
    {
        const char* name;
        bool woken;
        bool stop;
        TlsConnection::Outcome expected;
    } cases[] = {
        {"deadline", false, false, TlsConnection::HandshakeTimedOut},
        {"stop", true, true, TlsConnection::HandshakeWoken},
        {"wake-up without stop", true, false, TlsConnection::HandshakeTimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::TcpSocket socket = connectTo(server);
        ASSERT_TRUE(socket.isOpen());
        platform::WakeupSignal wakeup;
        // Signalled before the handshake starts, so the wake-up is already pending at the first
        // wait.
        if (c.woken)
            wakeup.signal();
        bool asked = false;
        TlsConnection tls;
        // The deadline is short: nothing answers, so only it or the stop can end the wait.
        const int deadlineMs = c.stop ? 60000 : 300;
        // The stop case has 60 seconds, so a HandshakeTimedOut there would mean the stop was
        // missed. The other two have to run into their 300 ms deadline.
        EXPECT_EQ(tls.connect(socket, deadlineMs, &wakeup,
                              [&] {
                                  asked = true;
                                  return c.stop;
                              }),
                  c.expected);
        // The stop question is asked only after a wake-up: the plain deadline case must never call
        // it.
        EXPECT_EQ(asked, c.woken);
        EXPECT_FALSE(tls.errorText().empty());
    }
}
