#pragma once

#include <cstddef>
#include <functional>

namespace platform {
class WakeupSignal;
} // namespace platform

// The byte stream under the connection: a plain socket or TLS over it. The
// connector thread picks one when the connection is made and never asks which
// it has again. Every call is non-blocking.
class Transport
{
public:
    enum Status
    {
        Done,       // bytes moved
        WouldBlock, // nothing moves now; wait on the socket
        Closed,     // the peer ended the stream
        Failed
    };

    struct Result
    {
        long bytes = 0; // > 0 only with Done
        Status status = Done;
        // The stream must read before it can write on (TLS renegotiation).
        bool wantsRead = false;
        int errorCode = 0; // errno-like code with Failed
    };

    virtual ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Runs over the connected socket whatever the stream needs before data
    // flows, for at most timeoutMs. 0 ready, 1 failed (worth another
    // attempt), -1 failed for good. Logs the outcome.
    virtual int start(int timeoutMs, platform::WakeupSignal* wakeup, const std::function<bool()>& shouldStop) = 0;
    virtual Result read(char* buffer, size_t size) = 0;
    virtual Result write(const char* data, size_t size) = 0;
    // Bytes already received that a wait on the socket cannot see.
    virtual bool hasPendingBytes() const = 0;
    // Drops the stream's own state; the socket stays with its owner.
    virtual void release() = 0;

protected:
    Transport() = default;
};
