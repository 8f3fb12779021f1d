/*
 * Connects the sources of outside commands to the application object and runs the program's exit.
 * Tray commands are forwarded straight to Application, and sleep and resume go through
 * powerEvent(). Exit takes two steps: exitProgram() announces it and posts a private event to this
 * object, and customEvent() then destroys the application object and ends the event loop. The
 * second step therefore depends on a running event loop.
 */
#include "app/EventRouter.h"

#include "app/Application.h"
#include "app/SystemTrayIcon.h"
#include "platform/SleepWatcher.h"
#include "platform/TerminationSignalNotifier.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/QtUtilities.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
// The power events' numbers, as the log has always shown them.
constexpr int SuspendEvent = 4;
constexpr int ResumeEvent = 7;

// The event that runs the ordered stop.
QEvent::Type exitEventType()
{
    // registerEventType() hands out a new number at each call, so the number is kept: the event
    // posted by exitProgram() must carry the one customEvent() compares with.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
} // namespace

EventRouter::EventRouter(SystemTrayIcon* trayIcon, platform::SleepWatcher* sleepWatcher,
                         platform::TerminationSignalNotifier* terminationNotifier, QObject* parent)
    : QObject(parent)
{
    const char* const where = "EventRouter::EventRouter";
    // The application object is looked up when the signal arrives, not when it is connected, so no
    // pointer to it is kept here and a command that finds none is ignored.
    auto forward = [](void (Application::*member)()) {
        return [member] {
            if (Application* application = Application::instance())
                (application->*member)();
        };
    };
    if (trayIcon) {
        QTUTIL_CHECK(connect(trayIcon, &SystemTrayIcon::loginRequested, this, forward(&Application::login)), where);
        QTUTIL_CHECK(connect(trayIcon, &SystemTrayIcon::logoutRequested, this, forward(&Application::logout)), where);
        QTUTIL_CHECK(connect(trayIcon, &SystemTrayIcon::optionsRequested, this, forward(&Application::showOptions)),
                     where);
        QTUTIL_CHECK(connect(trayIcon, &SystemTrayIcon::aboutRequested, this, forward(&Application::showAbout)), where);
        QTUTIL_CHECK(connect(trayIcon, &SystemTrayIcon::showAppRequested, this, forward(&Application::showApp)), where);
        // Exit goes to the router itself and not through forward, because it ends with the
        // application object destroyed.
        QTUTIL_CHECK(connect(trayIcon, &SystemTrayIcon::exitRequested, this, &EventRouter::exitProgram), where);
    }
    // Each source may be null, in which case its signals are simply not connected.
    if (sleepWatcher) {
        QTUTIL_CHECK(
            connect(sleepWatcher, &platform::SleepWatcher::suspending, this, [this] { powerEvent(SuspendEvent); }),
            where);
        QTUTIL_CHECK(
            connect(sleepWatcher, &platform::SleepWatcher::resuming, this, [this] { powerEvent(ResumeEvent); }), where);
    }
    if (terminationNotifier) {
        QTUTIL_CHECK(connect(terminationNotifier, &platform::TerminationSignalNotifier::terminationRequested, this,
                             [this](int signalNumber) {
                                 APP_LOG_AT("EventRouter") << "termination signal=" << signalNumber;
                                 exitProgram();
                             }),
                     where);
    }
}

void EventRouter::powerEvent(int event)
{
    // Logged ahead of the checks, so an event leaves its line even when there is no application
    // object or its number is neither of the two handled.
    APP_LOG_AT("WndProc") << "POWER BROADCAST=" << event;
    Application* application = Application::instance();
    if (!application)
        return;
    if (event == SuspendEvent)
        application->suspend();
    else if (event == ResumeEvent)
        application->resume();
}

void EventRouter::exitProgram()
{
    // A second request, such as SIGTERM after the tray's Exit, stops here; otherwise the stop
    // would be posted and run twice.
    if (m_exiting)
        return;
    m_exiting = true;
    APP_LOG << "WM_DESTROY";
    emit exitBegins();
    // The tray icon whose menu asked for this may be among what is destroyed:
    // leave its signal first. Ahead of the events already queued, however
    // many a burst left there.
    QCoreApplication::postEvent(this, new QEvent(exitEventType()), Qt::HighEventPriority);
}

void EventRouter::customEvent(QEvent* event)
{
    // Custom events of other types must not end the program.
    if (event->type() != exitEventType())
        return;
    // This order is what receivers of exiting() rely on: the application object is destroyed while
    // the event loop has not yet been told to end. exit(0) then makes the loop return 0 once
    // control is back in it.
    Application::destroyInstance();
    emit exiting();
    QCoreApplication::exit(0);
}
