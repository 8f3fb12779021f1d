/*
 * Wraps an eventfd counter: signal() adds one, clear() reads it back to zero, and wait() polls
 * without reading, so the signal stays set. If the descriptor could not be created, the first two
 * do nothing and wait() returns false at once.
 */
#include "platform/WakeupSignal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

WakeupSignal::WakeupSignal()
    : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{}

WakeupSignal::~WakeupSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeupSignal::signal()
{
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    // A full counter (EAGAIN) already means "signalled".
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeupSignal::clear()
{
    if (m_fd < 0)
        return;
    uint64_t value = 0;
    while (::read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool WakeupSignal::wait(std::chrono::milliseconds timeout) const
{
    if (m_fd < 0)
        return false;
    // Fixed once, so a poll restarted after EINTR waits only for the time left.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int waitMs = -1;
        if (timeout.count() >= 0) {
            // Rounded up: 0.4 ms left becomes 1, where truncating to 0 would report a timeout
            // early.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            waitMs = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 1 << 30)));
        }
        pollfd entry{m_fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, waitMs);
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

} // namespace platform
