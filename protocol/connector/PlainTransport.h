/*
 * Passes the connection's bytes to and from a socket unchanged. The socket is held by reference
 * and not owned, so it must outlive this object.
 */
#pragma once

#include "protocol/connector/Transport.h"

namespace platform {
class TcpSocket;
} // namespace platform

// The stream as the socket carries it.
class PlainTransport : public Transport
{
public:
    explicit PlainTransport(platform::TcpSocket& socket);

    int start(int timeoutMs, platform::WakeupSignal* wakeup, const std::function<bool()>& shouldStop) override;
    Result read(char* buffer, size_t size) override;
    Result write(const char* data, size_t size) override;
    // Nothing is buffered at this level, so unread bytes are still in the socket.
    bool hasPendingBytes() const override { return false; }
    void release() override {}

private:
    platform::TcpSocket& m_socket;
};
