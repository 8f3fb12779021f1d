/*
 * Runs TLS over a socket it holds by reference and maps the session's outcomes to the Transport
 * contract. start() does the handshake, closes the socket on each failing outcome and logs the
 * peer's details on success; data flows only after it has returned 0. read() and write() then
 * share resultOf(), which turns the session's I/O status into a Result, each passing its own
 * meaning for a closed stream.
 */
#include "protocol/connector/TlsTransport.h"

#include "platform/SystemError.h"
#include "platform/TcpSocket.h"
#include "protocol/xml/LogLine.h"

#include <cerrno>

TlsTransport::TlsTransport(platform::TcpSocket& socket)
    : m_socket(socket)
{}

int TlsTransport::start(int timeoutMs, platform::WakeupSignal* wakeup, const std::function<bool()>& shouldStop)
{
    // Context and session failures return -1, which ends the attempts; a failed attach or
    // handshake returns 1, so the caller may try again.
    switch (m_tls.connect(m_socket, timeoutMs, wakeup, shouldStop)) {
    case platform::TlsConnection::Established:
        break;
    case platform::TlsConnection::ContextFailed:
        LogLine(3) << "SSL: initialization failed";
        m_socket.close();
        return -1;
    case platform::TlsConnection::SessionFailed:
        LogLine(3) << "SSL: create context failed";
        m_socket.close();
        return -1;
    case platform::TlsConnection::AttachFailed:
        LogLine(3) << "SSL: set the file descriptor failed";
        m_socket.close();
        return 1;
    case platform::TlsConnection::HandshakeFailed:
    case platform::TlsConnection::HandshakeTimedOut:
    case platform::TlsConnection::HandshakeWoken:
        LogLine(3) << "SSL: connect failed (" << m_tls.sslError() << ")";
        LogLine(3) << "SSL: " << m_tls.errorText();
        // Released only after the two log lines, which still ask m_tls for its error.
        m_tls.release();
        m_socket.close();
        return 1;
    }
    const platform::TlsConnection::PeerInfo peer = m_tls.peerInfo();
    if (peer.hasCertificate) {
        LogLine(1) << "Server certificate: " << peer.subject;
        LogLine(1) << "Server certificate issuer: " << peer.issuer;
        if (peer.issuer.find("O=Quorvan") == std::string::npos)
            LogLine(2) << "Invaild certificate issuer";
        LogLine(1) << "Server certificate SHA-256 fingerprint: " << peer.sha256Fingerprint;
        LogLine(1) << "TCP SSL Connection OK";
    } else {
        LogLine(2) << "TCP SSL Connection Failed: Server did not present a certificate.";
    }
    LogLine(1) << "TLS protocol: " << peer.protocol << ", cipher: " << peer.cipher;
    return 0;
}

namespace {

// A closed stream ends a read quietly but fails a write; a failure without
// an errno of its own gets fallbackError.
Transport::Result resultOf(long bytes, platform::TlsConnection::IoStatus status, Transport::Status onClosed,
                           int fallbackError)
{
    Transport::Result result;
    result.bytes = bytes;
    switch (status) {
    case platform::TlsConnection::Done:
        break;
    case platform::TlsConnection::WantRead:
    case platform::TlsConnection::WantWrite:
        result.status = Transport::WouldBlock;
        break;
    case platform::TlsConnection::Closed:
    case platform::TlsConnection::Failed:
        // Example: Closed on a read stays Closed with errorCode 0. Closed on a write becomes
        // Failed, and when lastCode() is 0 its errorCode is EPIPE.
        result.status = status == platform::TlsConnection::Closed ? onClosed : Transport::Failed;
        if (result.status == Transport::Failed) {
            result.errorCode = platform::SystemError::lastCode();
            if (result.errorCode == 0)
                result.errorCode = fallbackError;
        }
        break;
    }
    return result;
}

} // namespace

Transport::Result TlsTransport::read(char* buffer, size_t size)
{
    platform::TlsConnection::IoStatus status;
    const long bytes = m_tls.read(buffer, size, status);
    return resultOf(bytes, status, Closed, EPROTO);
}

Transport::Result TlsTransport::write(const char* data, size_t size)
{
    platform::TlsConnection::IoStatus status;
    const long bytes = m_tls.write(data, size, status);
    Result result = resultOf(bytes, status, Failed, EPIPE);
    // WantRead and WantWrite both become WouldBlock, so this flag alone tells the caller that the
    // blocked write is waiting for incoming data.
    result.wantsRead = status == platform::TlsConnection::WantRead;
    return result;
}
