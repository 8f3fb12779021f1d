/*
 * Wraps non-blocking TCP sockets: name resolution, connecting against a deadline, bounded waits,
 * single send and receive steps, and a small listener. A client passes one resolved address to
 * open() and then to connect(), and afterwards alternates wait() with send() or receive(). Waits
 * for readiness go through pollSocket(), which watches the socket and an optional wake-up
 * together. The mutex covers replacing, shutting down and closing a TcpSocket's descriptor, while
 * the I/O calls read it without the lock, so closing belongs to the thread that does the I/O.
 */
#include "platform/TcpSocket.h"

#include "platform/WakeupSignal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace platform {

namespace {

bool makeNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// poll() on the socket and the wake-up, restarted after EINTR with the
// remaining time.
SocketWait pollSocket(int fd, short events, int timeoutMs, const WakeupSignal* wakeup)
{
    SocketWait result;
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so interruptions cannot stretch the wait: 1000 ms interrupted
    // after 300 ms goes on for at most 700 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd fds[2] = {};
        fds[0].fd = fd;
        fds[0].events = events;
        nfds_t count = 1;
        if (wakeup && wakeup->isValid()) {
            fds[1].fd = wakeup->descriptor();
            fds[1].events = POLLIN;
            count = 2;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Clamped to 0 because poll() takes a negative time as endless; at 0 it still checks
            // the descriptors once.
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        const int rc = ::poll(fds, count, wait);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            result.outcome = SocketWait::Failed;
            result.errorCode = errno;
            return result;
        }
        if (rc == 0) {
            result.outcome = SocketWait::TimedOut;
            return result;
        }
        // The wake-up wins when both are ready. The socket's readiness is not lost, since poll()
        // reports it again next time. The wake-up is not consumed here, so a caller that wants to
        // go on waiting has to clear it first.
        if (count == 2 && (fds[1].revents & POLLIN)) {
            result.outcome = SocketWait::Woken;
            return result;
        }
        if (fds[0].revents & POLLNVAL) {
            result.outcome = SocketWait::Failed;
            result.errorCode = EBADF;
            return result;
        }
        // Errors and hang-ups are reported as readiness: the next read or
        // write returns the actual error.
        const bool failed = (fds[0].revents & (POLLERR | POLLHUP)) != 0;
        result.readable = (fds[0].revents & POLLIN) || failed;
        result.writable = (fds[0].revents & POLLOUT) || failed;
        result.outcome = SocketWait::Ready;
        return result;
    }
}

} // namespace

std::string SocketAddress::text() const
{
    char host[INET6_ADDRSTRLEN] = {};
    // Copied into a sockaddr_storage because the byte vector promises no alignment for the address
    // structures. The copy is bounded by the storage, and a shorter address leaves the rest zero.
    sockaddr_storage storage = {};
    std::memcpy(&storage, bytes.data(), std::min(bytes.size(), sizeof storage));
    if (family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
        ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    if (family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    return "?";
}

TcpSocket::TcpSocket(int adoptedFd)
    : m_fd(adoptedFd)
{}

TcpSocket::~TcpSocket()
{
    close();
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
{
    // Only the source needs locking, as no other thread can know the new object yet. The mutex
    // itself does not move; each object keeps its own.
    std::lock_guard<std::mutex> lock(other.m_fdMutex);
    m_fd = other.m_fd;
    m_lastError = other.m_lastError;
    other.m_fd = -1;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept
{
    if (this != &other) {
        // close() locks m_fdMutex itself and the mutex is not recursive, so it has to finish
        // before the lock below. scoped_lock then takes both mutexes without deadlock, even if two
        // threads assign in opposite directions.
        close();
        std::scoped_lock lock(m_fdMutex, other.m_fdMutex);
        m_fd = other.m_fd;
        m_lastError = other.m_lastError;
        other.m_fd = -1;
    }
    return *this;
}

ResolveResult TcpSocket::resolve(const std::string& host, int port)
{
    ResolveResult result;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0) {
        result.error = rc;
        // errno carries the reason only for EAI_SYSTEM, and is saved before another call can
        // change it.
        const int savedErrno = errno;
        if (rc == EAI_SYSTEM) {
            char buffer[256] = {};
            result.errorText = strerror_r(savedErrno, buffer, sizeof buffer);
        } else {
            result.errorText = ::gai_strerror(rc);
        }
        return result;
    }
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        SocketAddress address;
        address.family = entry->ai_family;
        address.socketType = entry->ai_socktype;
        address.protocol = entry->ai_protocol;
        const auto* raw = reinterpret_cast<const unsigned char*>(entry->ai_addr);
        // The bytes are copied because the list is freed below; the results keep the resolver's
        // order.
        address.bytes.assign(raw, raw + entry->ai_addrlen);
        result.addresses.push_back(std::move(address));
    }
    ::freeaddrinfo(list);
    return result;
}

// Changes the disposition for the whole process. send() already passes MSG_NOSIGNAL, so this
// matters for writes that do not, such as those a library makes on the descriptor.
void TcpSocket::ignoreBrokenPipeSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

bool TcpSocket::isWouldBlock(int errorCode)
{
    return errorCode == EAGAIN || errorCode == EWOULDBLOCK || errorCode == EINPROGRESS;
}

bool TcpSocket::isInterrupted(int errorCode)
{
    return errorCode == EINTR;
}

bool TcpSocket::open(const SocketAddress& address)
{
    close();
    const int fd = ::socket(address.family, address.socketType | SOCK_CLOEXEC, address.protocol);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    if (!makeNonBlocking(fd)) {
        // Saved before the descriptor is closed, since close() may overwrite errno. m_fd is set
        // only after both steps succeed, so a failed open() leaves the object closed.
        m_lastError = errno;
        ::close(fd);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_fdMutex);
    m_fd = fd;
    return true;
}

bool TcpSocket::setKeepAlive()
{
    const int on = 1;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        m_lastError = errno;
        return false;
    }
    return true;
}

bool TcpSocket::setNoDelay()
{
    const int on = 1;
    if (::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        m_lastError = errno;
        return false;
    }
    return true;
}

bool TcpSocket::setSendBufferSize(int bytes)
{
    if (::setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) {
        m_lastError = errno;
        return false;
    }
    return true;
}

TcpSocket::ConnectOutcome TcpSocket::connect(const SocketAddress& address, int timeoutMs, WakeupSignal* wakeup,
                                             int& errorCode, const std::function<bool()>& shouldStop)
{
    errorCode = 0;
    int rc;
    do {
        rc = ::connect(m_fd, reinterpret_cast<const sockaddr*>(address.bytes.data()),
                       static_cast<socklen_t>(address.bytes.size()));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return Connected;
    // EINPROGRESS is the normal answer of a non-blocking socket: the attempt goes on in the
    // kernel, and its end shows as writability.
    if (errno != EINPROGRESS) {
        errorCode = m_lastError = errno;
        return ConnectFailed;
    }
    // One deadline spans all turns of the loop, so consumed wake-ups do not prolong the attempt.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    SocketWait waited;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        waited = wait(false, true, left > 0 ? static_cast<int>(left) : 0, wakeup);
        if (waited.outcome != SocketWait::Woken)
            break;
        // The wake-up is left signalled here, so the caller's next wait on it also returns at
        // once.
        if (!shouldStop || shouldStop())
            return ConnectWoken;
        // wakeup cannot be null here, because Woken is reported only when one was polled.
        wakeup->clear();
    }
    switch (waited.outcome) {
    case SocketWait::Woken:
        return ConnectWoken;
    case SocketWait::TimedOut:
        errorCode = m_lastError = ETIMEDOUT;
        return ConnectTimedOut;
    case SocketWait::Failed:
        errorCode = m_lastError = waited.errorCode;
        return ConnectFailed;
    case SocketWait::Ready:
        break;
    }
    // Writability only says that the attempt has ended, not how. SO_ERROR holds the result: 0 when
    // connected, otherwise an errno value such as ECONNREFUSED.
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        pending = errno;
    if (pending != 0) {
        errorCode = m_lastError = pending;
        return ConnectFailed;
    }
    return Connected;
}

SocketWait TcpSocket::wait(bool forRead, bool forWrite, int timeoutMs, const WakeupSignal* wakeup) const
{
    short events = 0;
    if (forRead)
        events |= POLLIN;
    if (forWrite)
        events |= POLLOUT;
    return pollSocket(m_fd, events, timeoutMs, wakeup);
}

// May take fewer bytes than offered, so the caller has to send the rest: 1000 offered and 600
// returned leaves 400. A full send buffer also returns -1; isWouldBlock(lastError()) tells it from
// a real failure.
long TcpSocket::send(const void* data, size_t size)
{
    for (;;) {
        const ssize_t sent = ::send(m_fd, data, size, MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<long>(sent);
        if (errno == EINTR)
            continue;
        m_lastError = errno;
        return -1;
    }
}

long TcpSocket::receive(void* buffer, size_t size)
{
    for (;;) {
        const ssize_t received = ::recv(m_fd, buffer, size, 0);
        if (received >= 0)
            return static_cast<long>(received);
        if (errno == EINTR)
            continue;
        m_lastError = errno;
        return -1;
    }
}

void TcpSocket::shutdownBoth()
{
    std::lock_guard<std::mutex> lock(m_fdMutex);
    // Shuts down without closing, so the descriptor number stays taken until the owner calls
    // close(). Closing here could let the system give the number to another file while the owner
    // still uses it.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void TcpSocket::close()
{
    std::lock_guard<std::mutex> lock(m_fdMutex);
    if (m_fd >= 0) {
        ::close(m_fd);
        // The -1 makes a repeated close() harmless, which the destructor and open() rely on.
        m_fd = -1;
    }
}

void TcpSocket::abort()
{
    std::lock_guard<std::mutex> lock(m_fdMutex);
    if (m_fd >= 0) {
        // Lingering switched on with a time of 0 makes close() drop unsent data and send the
        // reset.
        linger option = {};
        option.l_onoff = 1;
        option.l_linger = 0;
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        ::close(m_fd);
        m_fd = -1;
    }
}

TcpListener::~TcpListener()
{
    close();
}

bool TcpListener::listen(const std::string& host, int port, int receiveBufferBytes)
{
    close();
    const ResolveResult resolved = TcpSocket::resolve(host, port);
    if (resolved.addresses.empty())
        return false;
    const SocketAddress& address = resolved.addresses.front();
    const int fd = ::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Lets the port be bound again while connections of an earlier listener are still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (receiveBufferBytes > 0 &&
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes) != 0) {
        ::close(fd);
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(address.bytes.data()),
               static_cast<socklen_t>(address.bytes.size())) != 0 ||
        ::listen(fd, 16) != 0 || !makeNonBlocking(fd)) {
        ::close(fd);
        return false;
    }
    // With port 0 the kernel picks the port at bind(), so the real number has to be read back from
    // the socket.
    sockaddr_storage bound = {};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    m_fd = fd;
    return true;
}

// A time-out, a wake-up and an error all give a socket whose isOpen() is false, without telling
// them apart.
TcpSocket TcpListener::accept(int timeoutMs, const WakeupSignal* wakeup)
{
    if (m_fd < 0)
        return TcpSocket();
    const SocketWait waited = pollSocket(m_fd, POLLIN, timeoutMs, wakeup);
    if (waited.outcome != SocketWait::Ready)
        return TcpSocket();
    // On Linux an accepted socket does not inherit O_NONBLOCK from the listener, so both flags are
    // requested here.
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return TcpSocket();
    return TcpSocket(fd);
}

void TcpListener::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
