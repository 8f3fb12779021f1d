#include "platform/SingleInstanceLock.h"

#include "platform/RuntimeName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

SingleInstanceLock::SingleInstanceLock(const std::string& name)
{
    const auto path = RuntimeName::path(name, ".lock");
    if (!path) {
        m_error = errno;
        return;
    }
    const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        m_error = errno == EWOULDBLOCK ? 0 : errno;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

void SingleInstanceLock::release()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a newcomer lock a fresh file
    // while an older holder still holds the unlinked one.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
