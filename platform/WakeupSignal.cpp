#include "platform/WakeupSignal.h"

#include <cerrno>
#include <cstdint>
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

} // namespace platform
