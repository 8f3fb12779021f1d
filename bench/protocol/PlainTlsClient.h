#pragma once

// The baselines' client: plain OpenSSL over a non-blocking loopback socket,
// with no library code, to carry the same bytes as the Connector does.

#include "platform/TcpSocket.h"

#include <openssl/ssl.h>

#include <string>

class PlainTlsClient
{
public:
    ~PlainTlsClient()
    {
        // SSL_set_fd leaves the descriptor's ownership with m_socket, which is destroyed after
        // this body and so outlives the SSL object.
        SSL_free(m_ssl);
        SSL_CTX_free(m_context);
    }

    // Connects and shakes hands; false with error() set on failure.
    bool connect(int port, bool noDelay = false)
    {
        const auto resolved = platform::TcpSocket::resolve("127.0.0.1", port);
        int error = 0;
        if (resolved.addresses.empty() || !m_socket.open(resolved.addresses.front()) ||
            m_socket.connect(resolved.addresses.front(), 5000, nullptr, error) != platform::TcpSocket::Connected) {
            m_error = "no connection";
            return false;
        }
        if (noDelay)
            m_socket.setNoDelay();
        m_context = SSL_CTX_new(TLS_client_method());
        m_ssl = SSL_new(m_context);
        SSL_set_fd(m_ssl, m_socket.descriptor());
        for (;;) {
            const int rc = SSL_connect(m_ssl);
            if (rc == 1)
                return true;
            if (!waitFor(rc)) {
                m_error = "no handshake";
                return false;
            }
        }
    }

    bool write(const std::string& bytes)
    {
        size_t written = 0;
        while (written < bytes.size()) {
            size_t done = 0;
            // A retry after waitFor repeats the same pointer and length, because written moves
            // only on success; by default OpenSSL rejects a retried write whose arguments changed.
            const int rc = SSL_write_ex(m_ssl, bytes.data() + written, bytes.size() - written, &done);
            if (rc == 1)
                written += done;
            else if (!waitFor(rc))
                return false;
        }
        return true;
    }

    // Reads until count bytes have arrived; false when the connection fails.
    bool read(size_t count)
    {
        size_t received = 0;
        while (received < count) {
            size_t got = 0;
            // Each read overwrites m_buffer from its start: the bytes are counted, not kept.
            const int rc = SSL_read_ex(m_ssl, m_buffer, sizeof m_buffer, &got);
            if (rc == 1)
                received += got;
            else if (!waitFor(rc))
                return false;
        }
        return true;
    }

    const char* error() const { return m_error; }

private:
    bool waitFor(int rc)
    {
        // Either direction can be wanted whatever the call was, so a write may have to wait for
        // incoming data.
        const int sslError = SSL_get_error(m_ssl, rc);
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE)
            return false;
        m_socket.wait(sslError == SSL_ERROR_WANT_READ, sslError == SSL_ERROR_WANT_WRITE, 5000, nullptr);
        return true;
    }

    platform::TcpSocket m_socket;
    SSL_CTX* m_context = nullptr;
    SSL* m_ssl = nullptr;
    const char* m_error = "";
    char m_buffer[16384];
};
