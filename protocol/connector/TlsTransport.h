#pragma once

#include "platform/TlsConnection.h"
#include "protocol/connector/Transport.h"

namespace platform {
class TcpSocket;
} // namespace platform

// TLS over the socket: the handshake, the certificate log lines, then
// encrypted reads and writes.
class TlsTransport : public Transport
{
public:
    explicit TlsTransport(platform::TcpSocket& socket);

    // Closes the socket when the handshake fails.
    int start(int timeoutMs, platform::WakeupSignal* wakeup, const std::function<bool()>& shouldStop) override;
    Result read(char* buffer, size_t size) override;
    Result write(const char* data, size_t size) override;
    bool hasPendingBytes() const override { return m_tls.hasPendingBytes(); }
    void release() override { m_tls.release(); }

private:
    platform::TcpSocket& m_socket;
    platform::TlsConnection m_tls;
};
