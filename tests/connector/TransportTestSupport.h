#pragma once

// A connected loopback socket for the transport tests, and bounded reads
// that wait on the socket instead of sleeping.

#include "platform/TcpSocket.h"
#include "protocol/connector/Transport.h"

#include <gtest/gtest.h>

#include <string>

inline bool connectTo(platform::TcpSocket& socket, int port)
{
    const platform::ResolveResult resolved = platform::TcpSocket::resolve("127.0.0.1", port);
    if (resolved.error != 0 || resolved.addresses.empty())
        return false;
    int errorCode = 0;
    return socket.open(resolved.addresses.front()) &&
           socket.connect(resolved.addresses.front(), 10000, nullptr, errorCode) == platform::TcpSocket::Connected;
}

// Reads until wanted bytes came or the stream says something else than
// WouldBlock; the last status is returned.
inline Transport::Status readUpTo(platform::TcpSocket& socket, Transport& transport, size_t wanted,
                                  std::string& received)
{
    char buffer[4096];
    for (;;) {
        if (received.size() >= wanted)
            return Transport::Done;
        const Transport::Result got = transport.read(buffer, sizeof buffer);
        if (got.status == Transport::Done) {
            received.append(buffer, static_cast<size_t>(got.bytes));
            continue;
        }
        if (got.status != Transport::WouldBlock)
            return got.status;
        if (!transport.hasPendingBytes() &&
            socket.wait(true, false, 10000, nullptr).outcome != platform::SocketWait::Ready)
            return Transport::WouldBlock;
    }
}

// Writes all of data, waiting on the socket while it takes no more.
inline Transport::Result writeAll(platform::TcpSocket& socket, Transport& transport, const std::string& data)
{
    size_t offset = 0;
    Transport::Result result;
    while (offset < data.size()) {
        result = transport.write(data.data() + offset, data.size() - offset);
        if (result.status == Transport::Done) {
            offset += static_cast<size_t>(result.bytes);
        } else if (result.status == Transport::WouldBlock) {
            if (socket.wait(result.wantsRead, !result.wantsRead, 10000, nullptr).outcome != platform::SocketWait::Ready)
                return result;
        } else {
            return result;
        }
    }
    return result;
}
