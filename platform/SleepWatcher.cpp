/*
 * Turns logind's sleep signal into suspending() and resuming(), and holds a delay lock in between
 * sleeps. The constructor subscribes first and then asks for the lock; the answer arrives later
 * through the event loop. Going to sleep gives the lock up after the receivers have run, and
 * waking asks for a new one. m_lockRequest ties each answer to its request.
 */
#include "platform/SleepWatcher.h"

#include "Version.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {

const char* const SleepWatcher::Service = "org.freedesktop.login1";
const char* const SleepWatcher::Path = "/org/freedesktop/login1";
const char* const SleepWatcher::Interface = "org.freedesktop.login1.Manager";
const char* const SleepWatcher::Signal = "PrepareForSleep";

SleepWatcher::SleepWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected()) {
        m_lastError = m_bus.lastError().message();
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("not connected to the bus");
        return;
    }
    m_watching = m_bus.connect(QString::fromLatin1(Service), QString::fromLatin1(Path), QString::fromLatin1(Interface),
                               QString::fromLatin1(Signal), this, SLOT(onPrepareForSleep(bool)));
    if (!m_watching) {
        m_lastError = m_bus.lastError().message();
        return;
    }
    takeDelayLock();
}

SleepWatcher::~SleepWatcher()
{
    // Set only when the subscription succeeded, so there is something to undo.
    if (m_watching) {
        m_bus.disconnect(QString::fromLatin1(Service), QString::fromLatin1(Path), QString::fromLatin1(Interface),
                         QString::fromLatin1(Signal), this, SLOT(onPrepareForSleep(bool)));
    }
}

void SleepWatcher::takeDelayLock()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                                       QString::fromLatin1(Interface), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral(QUORVAN_PRODUCT_NAME)
         << QStringLiteral("Lets the program prepare for sleep") << QStringLiteral("delay");
    // Never blocks the caller's thread: without logind the answer is an error, and no lock.
    const quint64 request = ++m_lockRequest;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // If request 1 is still unanswered when sleep begins, m_lockRequest becomes 2 and the late
    // descriptor is not stored.
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *answer;
        if (reply.isError()) {
            m_lastError = reply.error().message();
            return;
        }
        // A lock that arrives after the sleep began, or twice, is dropped.
        if (request == m_lockRequest)
            m_delayLock = reply.value();
    });
}

void SleepWatcher::onPrepareForSleep(bool sleeping)
{
    if (sleeping) {
        // Directly connected receivers run inside this emit; queued ones would run only after the
        // lock is gone.
        emit suspending();
        // The receivers are done: let the machine sleep.
        ++m_lockRequest;
        // Replacing the descriptor drops our reference to it; logind ends the delay once it is
        // closed.
        m_delayLock = QDBusUnixFileDescriptor();
    } else {
        // Only sends the request, so holdsDelayLock() may still be false while the receivers of
        // resuming() run.
        takeDelayLock();
        emit resuming();
    }
}

} // namespace platform
