#pragma once

#include <QDBusConnection>
#include <QObject>

namespace platform {

// Tells when the machine is about to sleep and when it has woken up, from
// logind's PrepareForSleep(bool) signal. Only the owner of the logind name
// is listened to, so another client on the bus cannot fake a suspend.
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

signals:
    void suspending();
    void resuming();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    bool m_watching = false;
    QString m_lastError;
};

} // namespace platform
