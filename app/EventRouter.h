#pragma once

#include <QObject>

class SystemTrayIcon;

namespace platform {
class SleepWatcher;
class TerminationSignalNotifier;
} // namespace platform

// Takes the tray's commands, the machine's sleep and resume and the
// termination signals to the application object, in place of a hidden
// window's message procedure. Exit, SIGTERM and SIGINT all end the program
// the same orderly way.
class EventRouter : public QObject
{
    Q_OBJECT

public:
    EventRouter(SystemTrayIcon* trayIcon, platform::SleepWatcher* sleepWatcher,
                platform::TerminationSignalNotifier* terminationNotifier, QObject* parent = nullptr);

public slots:
    // Destroys the application object and ends the event loop.
    void exitProgram();
    void powerEvent(int event);

protected:
    // The exit's ordered stop, posted ahead of other events.
    void customEvent(QEvent* event) override;

signals:
    // Before anything of the exit is stopped.
    void exitBegins();
    // After the application object is gone, just before the loop is told to end.
    void exiting();

private:
    bool m_exiting = false;
};
