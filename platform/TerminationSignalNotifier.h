#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

class WakeupSignal;

// Turns SIGTERM and SIGINT into a Qt signal on the thread that owns this
// object, so that they lead to the same orderly exit as the tray's Exit. The
// handler only writes the signal's number into a pipe; nothing else runs in
// signal context. One instance at a time; destruction restores the handlers
// that were there before.
class TerminationSignalNotifier : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignalNotifier(QObject* parent = nullptr);
    ~TerminationSignalNotifier() override;

    // False when another instance is active or the pipe or handlers could not be set up.
    bool isActive() const { return m_active; }
    // Also signals wakeup from the handler itself, for a thread that must
    // hear of the signal while this object's thread is busy; it must outlive
    // this object. Null: no longer.
    void alsoWake(WakeupSignal* wakeup);

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    bool m_active = false;
    int m_readFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace platform
