#pragma once

#include <functional>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace platform {

class TcpSocket;
class WakeupSignal;

// The TLS client over a connected non-blocking socket (OpenSSL 3). The server
// certificate is not verified: phone-system servers present certificates of
// their own. Old servers keep working: TLS 1.0 and later at security level 0.
class TlsConnection
{
public:
    enum Outcome
    {
        Established,
        ContextFailed,   // the context could not be created
        SessionFailed,   // the connection object could not be created
        AttachFailed,    // the socket could not be attached
        HandshakeFailed, // the server refused or broke the handshake
        HandshakeTimedOut,
        HandshakeWoken // a stop was asked during the handshake
    };

    // What the server presented, for the connect log lines.
    struct PeerInfo
    {
        bool hasCertificate = false;
        std::string subject;           // one-line form, at most 254 bytes
        std::string issuer;            // one-line form, at most 254 bytes
        std::string sha256Fingerprint; // "AB:CD:..."
        std::string protocol;          // "TLSv1.3"
        std::string cipher;
    };

    enum IoStatus
    {
        Done,
        WantRead,
        WantWrite,
        Closed, // the peer ended the stream
        Failed
    };

    TlsConnection() = default;
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    // Creates the context and the connection and runs the handshake for at
    // most timeoutMs. A wake-up ends it when shouldStop() says so; otherwise
    // the wake-up is consumed. sslError() and errorText() describe a failure.
    Outcome connect(TcpSocket& socket, int timeoutMs, WakeupSignal* wakeup, const std::function<bool()>& shouldStop);
    PeerInfo peerInfo() const;

    // Non-blocking: bytes moved (> 0) with status Done, else 0 with the status.
    long read(char* buffer, size_t size, IoStatus& status);
    long write(const char* data, size_t size, IoStatus& status);
    // Decrypted bytes that poll() on the socket cannot see.
    bool hasPendingBytes() const;

    // Frees the connection without a close-notify alert, then the context.
    void release();
    bool isOpen() const { return m_ssl != nullptr; }

    int sslError() const { return m_sslError; }
    // The OpenSSL error queue's text of the last failure, or the system's.
    const std::string& errorText() const { return m_errorText; }

private:
    IoStatus classify(int result);

    SSL_CTX* m_context = nullptr;
    SSL* m_ssl = nullptr;
    int m_sslError = 0;
    std::string m_errorText;
};

} // namespace platform
