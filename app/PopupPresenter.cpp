/*
 * Builds and places the pop-ups for errors, alerts and calls, and opens the phone chooser. A
 * pop-up request is only stored in its kind's slot, and scheduleBuild() queues a single
 * buildPending(), which turns the stored requests into windows. Each window is placed against the
 * other one on screen, and an event filter watches for it being hidden so that the other can move
 * back. The window pointers double as the mark of which windows are in use, so they are cleared at
 * set points around hiding and deleting.
 */
#include "app/PopupPresenter.h"

#include "Shared/Util/QtUtilities.h"
#include "ui/OrvaNotificationWindow.h"
#include "ui/QtCallNotification.h"
#include "ui/QtPhones.h"

#include <QEvent>
#include <QMetaObject>
#include <QTimer>

PopupPresenter::PopupPresenter(QObject* parent)
    : QObject(parent)
{}

PopupPresenter::~PopupPresenter()
{
    if (m_phonesDialog)
        delete m_phonesDialog.data();
    // Out of reach first: the other window is not placed again as one goes.
    QWidget* const call = m_callWindow.data();
    QWidget* const alert = m_alertWindow.data();
    m_callWindow = nullptr;
    m_alertWindow = nullptr;
    // Each window is deleted before its notice, which it may still read until then.
    delete call;
    m_callInfo.reset();
    delete alert;
    m_alertInfo.reset();
}

Orva::OrvaNotificationWindow* PopupPresenter::alertWindow() const
{
    return m_alertWindow.data();
}

QtCallNotificationWindow* PopupPresenter::callWindow() const
{
    return m_callWindow.data();
}

QtPhones* PopupPresenter::phonesDialog() const
{
    return m_phonesDialog.data();
}

void PopupPresenter::showErrorPopup(const QString& text, int milliseconds)
{
    showPopup(tr("VELK Error"), 2, text, milliseconds);
}

void PopupPresenter::notifyAlertNonModal(int severity, const QString& text, int milliseconds)
{
    showPopup(tr("Tavo Lync"), severity, text, milliseconds);
}

void PopupPresenter::showPopup(const QString& caption, int severity, const QString& text, int milliseconds)
{
    // Error and alert pop-ups share one place: the newest request wins.
    m_pendingAlert = AlertRequest{caption, severity, text, milliseconds};
    scheduleBuild();
}

void PopupPresenter::showAlert(const CallLeg& leg, const CallActions::StartAction& action)
{
    m_pendingCall = CallRequest{leg, action};
    scheduleBuild();
}

void PopupPresenter::callCleared(const CallLeg& leg)
{
    // A stored request and a window on screen can belong to different calls, so each is compared
    // with the leg on its own.
    if (m_pendingCall && m_pendingCall->leg.sameLeg(leg))
        m_pendingCall.reset();
    if (m_callWindow && m_callWindowLeg.sameLeg(leg)) {
        // Not built anew here, so deferred: whatever handler of the window
        // may run now ends first. Hidden, it gives its place back.
        m_callWindow->hide();
        m_callWindow->deleteLater();
        m_callWindow = nullptr;
    }
}

void PopupPresenter::scheduleBuild()
{
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    // Behind every event already queued: the requests of a burst that is
    // waiting there replace each other before anything is built.
    QMetaObject::invokeMethod(
        this, [this] { buildPending(); }, Qt::QueuedConnection);
}

void PopupPresenter::buildPending()
{
    // Cleared before anything else, so that scheduleBuild() below, or a request made during a
    // build, can queue another run.
    m_buildQueued = false;
    // While held, the build queues itself again and the requests stay in their slots, where a
    // newer one can still replace them or callCleared() can still remove the call.
    if (m_holdBuilds && m_holdBuilds()) {
        scheduleBuild();
        return;
    }
    // The alert comes first, so a call pop-up built in the same run is placed clear of the new
    // alert and not of the one it replaced.
    if (m_pendingAlert) {
        const AlertRequest request = std::move(*m_pendingAlert);
        // The slot is emptied before the build, not after, so that a request arriving during the
        // build is not wiped out with this one.
        m_pendingAlert.reset();
        buildAlert(request);
    }
    if (m_pendingCall) {
        const CallRequest request = std::move(*m_pendingCall);
        m_pendingCall.reset();
        buildCall(request);
    }
}

// The window being placed is left out, or it would be stacked clear of its own old position.
// Hidden windows take up no place.
QVector<QRect> PopupPresenter::shownBesides(const QWidget* window) const
{
    QVector<QRect> shown;
    for (const QWidget* other :
         {static_cast<QWidget*>(m_alertWindow.data()), static_cast<QWidget*>(m_callWindow.data())}) {
        if (other && other != window && other->isVisible())
            shown.append(other->frameGeometry());
    }
    return shown;
}

// With one pop-up left on screen, shownBesides() returns an empty list for it, and it is placed as
// if it had come up alone.
void PopupPresenter::placeAgain()
{
    for (Orva::OrvaNotificationWindow* window : {static_cast<Orva::OrvaNotificationWindow*>(m_alertWindow.data()),
                                                 static_cast<Orva::OrvaNotificationWindow*>(m_callWindow.data())}) {
        if (window && window->isVisible())
            window->place(shownBesides(window));
    }
}

bool PopupPresenter::eventFilter(QObject* watched, QEvent* event)
{
    // Only the windows in use: one being replaced leaves its place to the
    // new one, and the other stays where it is.
    if (event->type() == QEvent::Hide && watched && (watched == m_alertWindow.data() || watched == m_callWindow.data()))
        placeAgain();
    // The event is passed on in every case: the filter only watches and does not keep the window
    // from handling its own hiding.
    return QObject::eventFilter(watched, event);
}

void PopupPresenter::buildAlert(const AlertRequest& request)
{
    // The window goes before its notice: it reads the notice while it lives.
    if (m_alertWindow) {
        QWidget* const replaced = m_alertWindow.data();
        // With the pointer cleared, the Hide event that the deletion may send is not taken for a
        // pop-up that went away, and the call pop-up does not jump before the new alert is placed.
        m_alertWindow = nullptr;
        delete replaced;
    }
    m_alertInfo.reset(new Orva::OrvaNotificationInfoBase(request.caption, request.severity,
                                                         Orva::OrvaNotificationInfoBase::LogoIcon, request.text,
                                                         request.caption),
                      false);
    auto* window = new Orva::OrvaNotificationWindow(m_alertInfo.get(), nullptr);
    m_alertWindow = window;
    window->installEventFilter(this);
    window->placeAndPaint(shownBesides(window));
    // Has to be set before show() to take effect: the pop-up then appears without taking the
    // keyboard from the window the user is typing in.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    // The window is the timer's context object, so the timer ends with it: an alert replaced after
    // 2000 of its 5000 ms gets no late close().
    if (request.milliseconds != -1)
        QTimer::singleShot(request.milliseconds, window, &QWidget::close);
}

// Follows buildAlert(), but sets no timer: the call pop-up stays until it is closed, replaced or
// its leg clears.
void PopupPresenter::buildCall(const CallRequest& request)
{
    if (m_callWindow) {
        QWidget* const replaced = m_callWindow.data();
        m_callWindow = nullptr;
        delete replaced;
    }
    const CallActions::StartAction& action = request.action;
    const QString caption = tr("Tavo Notification");
    m_callInfo.reset(new Orva::OrvaNotificationInfoBase(
                         caption, 0, Orva::OrvaNotificationInfoBase::LogoIcon,
                         CallActions::alertText(request.leg.inbound, action.callerName, action.callerNumber), caption),
                     false);
    auto* window = new QtCallNotificationWindow(m_callInfo.get(), nullptr, action.globalCallId, action.callerNumber,
                                                action.callerName, action.calledNumber, action.appIndex, action.appPath,
                                                action.cmdLine, action.cad);
    m_callWindow = window;
    window->installEventFilter(this);
    // Kept next to the window for callCleared(), since the request itself is gone once the build
    // ends.
    m_callWindowLeg = request.leg;
    QTUTIL_CHECK(connect(window, &QtCallNotificationWindow::acceptTriggerSignal, this, &PopupPresenter::accepted),
                 "PopupPresenter::buildCall");
    window->placeAndPaint(shownBesides(window));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
}

// Built at once and not queued, because the caller connects to the dialog returned here. The
// previous chooser is deleted later by the event loop, as this call may come from one of its own
// handlers. Unlike the pop-ups, the new one is activated.
QtPhones* PopupPresenter::showPhones(const PhoneCollection& phones)
{
    if (m_phonesDialog)
        m_phonesDialog->deleteLater();
    m_phonesDialog = new QtPhones(phones);
    m_phonesDialog->show();
    m_phonesDialog->activateWindow();
    return m_phonesDialog.data();
}
