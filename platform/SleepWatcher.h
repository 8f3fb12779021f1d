#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace platform {

// Tells when the machine is about to sleep and when it has woken up, from
// logind's PrepareForSleep(bool) signal. Only the owner of the logind name
// is listened to, so another client on the bus cannot fake a suspend.
//
// While awake it holds a delay lock on sleep, so that the machine waits
// (within logind's limit) until the receivers of suspending() have returned:
// connect to it directly to do work before the sleep.
class SleepWatcher : public QObject
{
    Q_OBJECT

public:
    static const char* const Service;
    static const char* const Path;
    static const char* const Interface;
    static const char* const Signal;

    // Tests hand in a private bus.
    explicit SleepWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~SleepWatcher() override;

    // False when the bus is unreachable: no power events will come, nothing else changes.
    bool isWatching() const { return m_watching; }
    QString lastError() const { return m_lastError; }
    bool holdsDelayLock() const { return m_delayLock.isValid(); }

signals:
    void suspending();
    void resuming();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    void takeDelayLock();

    QDBusConnection m_bus;
    bool m_watching = false;
    QString m_lastError;
    QDBusUnixFileDescriptor m_delayLock;
    // Tells a late answer to an older request from the current one.
    quint64 m_lockRequest = 0;
};

} // namespace platform
