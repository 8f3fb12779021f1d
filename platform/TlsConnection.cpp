/*
 * Runs a TLS client session over a TcpSocket that is already connected. connect() builds a fresh
 * context and session, then repeats SSL_connect() and waits on the socket until the handshake
 * ends, the deadline passes or a wake-up stops it. After that read() and write() each make one
 * attempt, and classify() turns a failed one into a status that tells the caller what to wait for.
 * The socket is borrowed: release() frees the OpenSSL objects but leaves the descriptor open, so
 * the socket must stay open while the session is in use.
 */
#include "platform/TlsConnection.h"

#include "platform/SystemError.h"
#include "platform/TcpSocket.h"
#include "platform/WakeupSignal.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>

namespace platform {

namespace {

// Reading an error also removes it from the thread's queue, so a second call returns an empty
// string. Several entries are joined with "; ".
std::string drainErrorQueue()
{
    std::string text;
    unsigned long code;
    while ((code = ERR_get_error()) != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text;
}

std::string nameLine(X509_NAME* name)
{
    char buffer[256] = {};
    if (!name || !X509_NAME_oneline(name, buffer, 255))
        return {};
    return buffer;
}

} // namespace

TlsConnection::~TlsConnection()
{
    release();
}

TlsConnection::Outcome TlsConnection::connect(TcpSocket& socket, int timeoutMs, WakeupSignal* wakeup,
                                              const std::function<bool()>& shouldStop)
{
    release();
    m_sslError = 0;
    m_errorText.clear();
    ERR_clear_error();

    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context) {
        m_errorText = drainErrorQueue();
        return ContextFailed;
    }
    SSL_CTX_set_min_proto_version(m_context, TLS1_VERSION);
    SSL_CTX_set_security_level(m_context, 0);
    // A server that just closes its socket ends the stream like a plain one.
    SSL_CTX_set_options(m_context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Partial writes let write() report progress before the whole buffer is gone. The
    // moving-buffer mode allows a retry from another address, as long as the contents are the
    // same.
    SSL_CTX_set_mode(m_context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Without automatic retry, a read that meets only a non-data record returns WantRead instead
    // of trying for more.
    SSL_CTX_clear_mode(m_context, SSL_MODE_AUTO_RETRY);
    SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);

    m_ssl = SSL_new(m_context);
    if (!m_ssl) {
        m_errorText = drainErrorQueue();
        return SessionFailed;
    }
    if (SSL_set_fd(m_ssl, socket.descriptor()) != 1) {
        m_errorText = drainErrorQueue();
        return AttachFailed;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // SSL_get_error() also looks at the thread's error queue, so an old entry would make a
        // mere want-read look like a failure.
        ERR_clear_error();
        const int rc = SSL_connect(m_ssl);
        if (rc == 1)
            return Established;
        m_sslError = SSL_get_error(m_ssl, rc);
        if (m_sslError != SSL_ERROR_WANT_READ && m_sslError != SSL_ERROR_WANT_WRITE) {
            m_errorText = drainErrorQueue();
            if (m_errorText.empty() && m_sslError == SSL_ERROR_SYSCALL)
                m_errorText = SystemError::describe(SystemError::lastCode());
            if (m_errorText.empty())
                m_errorText = "the server closed the connection during the handshake";
            return HandshakeFailed;
        }
        // Checked after the attempt, so data that arrives just as the wait runs out still gets one
        // more SSL_connect().
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            m_errorText = "no answer to the handshake in time";
            return HandshakeTimedOut;
        }
        // The direction comes from OpenSSL, not from the stage of the handshake. Waiting for both
        // would return at once, as an idle socket is nearly always writable.
        const SocketWait waited = socket.wait(m_sslError == SSL_ERROR_WANT_READ, m_sslError == SSL_ERROR_WANT_WRITE,
                                              static_cast<int>(left), wakeup);
        if (waited.outcome == SocketWait::Woken) {
            if (!shouldStop || shouldStop()) {
                m_errorText = "stopped during the handshake";
                return HandshakeWoken;
            }
            wakeup->clear(); // a queued frame: the loop sends it once connected
        }
        if (waited.outcome == SocketWait::Failed) {
            m_errorText = SystemError::describe(waited.errorCode);
            return HandshakeFailed;
        }
        // Ready or timed out: the next turn retries or notices the deadline.
    }
}

TlsConnection::PeerInfo TlsConnection::peerInfo() const
{
    PeerInfo info;
    if (!m_ssl)
        return info;
    info.protocol = SSL_get_version(m_ssl);
    if (const char* cipher = SSL_get_cipher_name(m_ssl))
        info.cipher = cipher;
    // This call adds a reference to the certificate, which X509_free() below gives back.
    X509* certificate = SSL_get1_peer_certificate(m_ssl);
    if (!certificate)
        return info;
    info.hasCertificate = true;
    info.subject = nameLine(X509_get_subject_name(certificate));
    info.issuer = nameLine(X509_get_issuer_name(certificate));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) == 1) {
        for (unsigned int i = 0; i < length; ++i) {
            // Room for two digits, a colon and the terminator. The 32 bytes of SHA-256 give 95
            // characters: 64 digits and 31 colons.
            char hex[4];
            std::snprintf(hex, sizeof hex, i + 1 < length ? "%02X:" : "%02X", digest[i]);
            info.sha256Fingerprint += hex;
        }
    }
    X509_free(certificate);
    return info;
}

// Has to run straight after the failed call and on the same thread, because it reads that thread's
// error queue and errno.
TlsConnection::IoStatus TlsConnection::classify(int result)
{
    m_sslError = SSL_get_error(m_ssl, result);
    switch (m_sslError) {
    case SSL_ERROR_WANT_READ:
        return WantRead;
    case SSL_ERROR_WANT_WRITE:
        return WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        return Closed;
    case SSL_ERROR_SYSCALL:
        // An end of stream without close-notify is how most servers close.
        if (ERR_peek_error() == 0 && SystemError::lastCode() == 0)
            return Closed;
        m_errorText = drainErrorQueue();
        return Failed;
    default:
        m_errorText = drainErrorQueue();
        return Failed;
    }
}

long TlsConnection::read(char* buffer, size_t size, IoStatus& status)
{
    if (!m_ssl) {
        status = Failed;
        return 0;
    }
    ERR_clear_error();
    // Cleared so that classify() can tell an end of stream, which leaves errno at 0, from a real
    // system error.
    SystemError::setLastCode(0);
    size_t got = 0;
    const int rc = SSL_read_ex(m_ssl, buffer, size, &got);
    if (rc == 1) {
        status = Done;
        return static_cast<long>(got);
    }
    status = classify(rc);
    return 0;
}

// Done may cover only part of the data, so the caller goes on from the returned count. After
// WantRead or WantWrite nothing is reported as written, and the same data has to be offered again.
long TlsConnection::write(const char* data, size_t size, IoStatus& status)
{
    if (!m_ssl) {
        status = Failed;
        return 0;
    }
    ERR_clear_error();
    SystemError::setLastCode(0);
    size_t written = 0;
    const int rc = SSL_write_ex(m_ssl, data, size, &written);
    if (rc == 1) {
        status = Done;
        return static_cast<long>(written);
    }
    status = classify(rc);
    // A write to a closed peer is a failure, not an orderly end.
    if (status == Closed)
        status = Failed;
    return 0;
}

// Counts bytes already decrypted inside OpenSSL. poll() cannot see them, so a caller that waits on
// the socket without asking here could stall with data at hand.
bool TlsConnection::hasPendingBytes() const
{
    return m_ssl && SSL_pending(m_ssl) > 0;
}

void TlsConnection::release()
{
    if (m_ssl) {
        // Marks the session as shut down in both directions without sending a close-notify, so
        // release() does no network I/O and works after the socket has failed.
        SSL_set_shutdown(m_ssl, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_context) {
        SSL_CTX_free(m_context);
        m_context = nullptr;
    }
}

} // namespace platform
