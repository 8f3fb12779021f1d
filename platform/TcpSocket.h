#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class WakeupSignal;

// One entry of a name resolution: enough to open and connect a socket.
struct SocketAddress
{
    int family = 0;
    int socketType = 0;
    int protocol = 0;
    std::vector<unsigned char> bytes; // the raw socket address
    // Numeric form, "127.0.0.1:7778" or "[::1]:7778", for log lines.
    std::string text() const;
};

struct ResolveResult
{
    int error = 0;         // 0, or the resolver's own code
    std::string errorText; // the resolver's description of error
    std::vector<SocketAddress> addresses;
};

// What a bounded wait on a socket ended with.
struct SocketWait
{
    enum Outcome
    {
        Ready,
        Woken,
        TimedOut,
        Failed
    };
    Outcome outcome = Failed;
    bool readable = false;
    bool writable = false;
    int errorCode = 0; // errno when Failed
};

// A non-blocking TCP socket. Every wait is bounded by a time-out and can be
// cut short by a WakeupSignal. The descriptor is owned here; shutdownBoth()
// may be called from another thread to make the owner's calls return.
class TcpSocket
{
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // getaddrinfo for a stream socket of any family.
    static ResolveResult resolve(const std::string& host, int port);
    // Writes to a peer that closed must fail instead of ending the process.
    static void ignoreBrokenPipeSignal();
    static bool isWouldBlock(int errorCode);
    static bool isInterrupted(int errorCode);

    // Creates the socket for the address's family; false with lastError().
    bool open(const SocketAddress& address);
    bool setKeepAlive();
    bool setNoDelay();
    // Fixes the send buffer at bytes (the kernel doubles it for its own
    // bookkeeping) and ends its automatic growth; before connect().
    bool setSendBufferSize(int bytes);

    enum ConnectOutcome
    {
        Connected,
        ConnectFailed,
        ConnectTimedOut,
        ConnectWoken
    };
    // Connects the opened socket, waiting at most timeoutMs; errorCode gets
    // errno on failure (ETIMEDOUT on a time-out). A wake-up ends the wait
    // when shouldStop() says so (or there is no shouldStop); otherwise it is
    // consumed and the wait goes on.
    ConnectOutcome connect(const SocketAddress& address, int timeoutMs, WakeupSignal* wakeup, int& errorCode,
                           const std::function<bool()>& shouldStop = {});

    // Waits for readability and/or writability, the wake-up or the time-out
    // (timeoutMs < 0: no time-out; only for callers that own a wake-up).
    SocketWait wait(bool forRead, bool forWrite, int timeoutMs, const WakeupSignal* wakeup) const;

    // Non-blocking send and receive: bytes moved, 0 for a closed peer
    // (receive), or -1 with the error in lastError().
    long send(const void* data, size_t size);
    long receive(void* buffer, size_t size);

    void shutdownBoth();
    void close();
    // Closes so that the peer sees a reset (RST) instead of an orderly end.
    void abort();
    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    int lastError() const { return m_lastError; }

private:
    friend class TcpListener;
    explicit TcpSocket(int adoptedFd);

    mutable std::mutex m_fdMutex; // guards m_fd against shutdownBoth() from another thread
    int m_fd = -1;
    int m_lastError = 0;
};

// A listening socket on a loopback address, for local servers (tests).
class TcpListener
{
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Listens on host (numeric) and port (0: any free one). A receive
    // buffer size above 0 is set before listening, so every accepted socket
    // takes it from the start (the kernel doubles it) and never grows it.
    bool listen(const std::string& host, int port, int receiveBufferBytes = 0);
    int port() const { return m_port; }
    // Waits at most timeoutMs for a connection; the socket is invalid when none came.
    TcpSocket accept(int timeoutMs, const WakeupSignal* wakeup);
    void close();

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace platform
