#pragma once

#include "protocol/connector/ThreadQueue.h"

#include <chrono>
#include <cstddef>
#include <functional>

// The limits and the clock of a Connector. The defaults are the product's;
// tests inject short limits and a clock they move themselves.
struct ConnectorOptions
{
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long a synchronous request waits for its answer.
    std::chrono::milliseconds answerTimeout{std::chrono::seconds(60)};
    // How long one address may take to accept the TCP connection, and the
    // TLS handshake may take after it.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(60)};
    // How long a frame may wait for the socket to take more bytes.
    std::chrono::milliseconds sendTimeout{std::chrono::seconds(60)};
    // A keepalive goes out once more than this many whole seconds have
    // passed since the last one. The server answers every keepalive, so a
    // connection on which nothing at all has arrived for three periods is
    // taken for lost.
    std::chrono::seconds keepalivePeriod{60};
    // How long a disconnect right after a logout lets the queued frames go
    // out before the connection is stopped.
    std::chrono::milliseconds logoutDrainTimeout{1000};
    // Frames, and bytes of them, that may wait for the dispatch thread
    // before reading from the server waits for room.
    size_t dispatchQueueLimit = ThreadQueue::DefaultMaxItems;
    size_t dispatchQueueByteLimit = ThreadQueue::DefaultMaxBytes;
    // The socket's send buffer in bytes; 0 leaves the kernel's, which grows
    // on its own. Tests that stall the server set a small one, so that the
    // sends back up after a known amount.
    int sendBufferBytes = 0;
    // Ports for an address without one.
    int defaultTlsPort = 8070;
    int defaultPlainPort = 7777;
    // Steady time for the keepalive and the send time-out; empty: the system's.
    Clock clock;
    // Runs on the connector thread before room is set aside for received
    // bytes (FrameAssembler::AllocationProbe). Tests throw std::bad_alloc
    // from it, as a failed allocation would; empty in the product.
    std::function<void(size_t bytes)> beforeFrameAllocation;
    // Gives the heap back once the dispatch queue has drained after holding
    // many bytes (ThreadQueue); empty: platform::HeapTrim::release().
    // Benchmarks wrap it to learn when it ran.
    std::function<void()> dispatchQueueTrim;

    std::chrono::seconds silenceLimit() const { return 3 * keepalivePeriod; }

    std::chrono::steady_clock::time_point now() const { return clock ? clock() : std::chrono::steady_clock::now(); }
};
