#pragma once

// Socket buffers small enough that a server that stops reading backs the
// client's sends up after a known amount. Left to itself, loopback TCP grows
// the receiver's buffer up to tens of MiB, so no volume of data is sure to
// stall a send.

#include "protocol/connector/ConnectorOptions.h"
#include "tools/fakeserver/FakeServer.h"

#include <cstddef>

constexpr int SmallSocketBufferBytes = 16 * 1024;

// The most both ends can then hold: Linux doubles each size it is given, and
// a send may go over its buffer by one segment, 64 KiB at most.
constexpr size_t SmallSocketBuffersHoldAtMost = 2 * (2 * size_t(SmallSocketBufferBytes)) + 64 * 1024;

inline ConnectorOptions withSmallSendBuffer(ConnectorOptions options)
{
    options.sendBufferBytes = SmallSocketBufferBytes;
    return options;
}

inline FakeServer::Options withSmallReceiveBuffer(FakeServer::Options options = FakeServer::Options())
{
    options.receiveBufferBytes = SmallSocketBufferBytes;
    return options;
}
