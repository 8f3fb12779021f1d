/*
 * Carries SIGTERM and SIGINT from signal context into the Qt event loop. The handler writes the
 * signal number into a non-blocking pipe, a QSocketNotifier watches the read end, and
 * readSignals() emits terminationRequested for the bytes it finds. A handler has no object to work
 * on, so the descriptors it needs are atomics at file level, and instanceActive keeps a second
 * object from taking them over.
 */
#include "platform/TerminationSignalNotifier.h"

#include "platform/WakeupSignal.h"

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace platform {

namespace {

// previousActions has one slot per entry, matched by index, so a longer list needs a larger array.
const int watchedSignals[] = {SIGTERM, SIGINT};

std::atomic<int> writeFd{-1};
// An eventfd that the handler also makes readable, or -1.
std::atomic<int> wakeupFd{-1};
std::atomic<bool> instanceActive{false};
struct sigaction previousActions[2];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free descriptor");

extern "C" void onTerminationSignal(int signalNumber)
{
    // The handler can interrupt code between a failed call and its look at errno, so the value is
    // restored at the end.
    const int savedErrno = errno;
    const int fd = writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the byte; enough are queued already to end the program.
        ssize_t written = ::write(fd, &byte, 1);
        (void)written;
    }
    const int wakeup = wakeupFd.load(std::memory_order_relaxed);
    if (wakeup >= 0) {
        const uint64_t one = 1;
        ssize_t written = ::write(wakeup, &one, sizeof one);
        (void)written;
    }
    errno = savedErrno;
}

} // namespace

TerminationSignalNotifier::TerminationSignalNotifier(QObject* parent)
    : QObject(parent)
{
    bool expected = false;
    if (!instanceActive.compare_exchange_strong(expected, true))
        return;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        instanceActive = false;
        return;
    }
    m_readFd = fds[0];
    // Published before the handlers are installed, so that the first signal already finds the
    // pipe.
    writeFd = fds[1];

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(watchedSignals); ++i)
        ::sigaction(watchedSignals[i], &action, &previousActions[i]);

    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignalNotifier::readSignals);
    m_active = true;
}

TerminationSignalNotifier::~TerminationSignalNotifier()
{
    if (!m_active)
        return;
    // The handlers go first, so later signals no longer reach the descriptors closed below. The
    // notifier goes before the read end that it watches.
    for (size_t i = 0; i < std::size(watchedSignals); ++i)
        ::sigaction(watchedSignals[i], &previousActions[i], nullptr);
    wakeupFd = -1;
    delete m_notifier;
    const int fd = writeFd.exchange(-1);
    ::close(fd);
    ::close(m_readFd);
    instanceActive = false;
}

void TerminationSignalNotifier::alsoWake(WakeupSignal* wakeup)
{
    if (m_active)
        wakeupFd = wakeup ? wakeup->descriptor() : -1;
}

void TerminationSignalNotifier::readSignals()
{
    unsigned char buffer[64];
    for (;;) {
        const ssize_t count = ::read(m_readFd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // Once the pipe is empty the non-blocking read fails with EAGAIN, which ends the loop.
        if (count <= 0)
            break;
        // A receiver may end this object; stop delivering then.
        QPointer<TerminationSignalNotifier> self(this);
        for (ssize_t i = 0; i < count && self; ++i)
            emit terminationRequested(buffer[i]);
        if (!self)
            return;
    }
}

} // namespace platform
