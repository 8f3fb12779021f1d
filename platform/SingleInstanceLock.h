#pragma once

#include <string>

namespace platform {

// A per-user lock on a name, held by at most one live holder: a lock file in
// the runtime folder held with flock(). The kernel drops the lock when the
// holder's process ends, however it ends.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this object holds the lock.
    bool isHeld() const { return m_fd >= 0; }
    // True when a live holder has it already.
    bool alreadyExists() const { return !isHeld() && m_error == 0; }
    // errno when the lock could not be tried at all (runtime folder or lock
    // file unusable); 0 otherwise.
    int errorCode() const { return m_error; }

    void release();

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace platform
