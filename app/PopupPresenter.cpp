#include "app/PopupPresenter.h"

#include "Shared/Util/QtUtilities.h"
#include "ui/OrvaNotificationWindow.h"
#include "ui/QtCallNotification.h"
#include "ui/QtPhones.h"

#include <QMetaObject>
#include <QTimer>

PopupPresenter::PopupPresenter(QObject* parent)
    : QObject(parent)
{}

PopupPresenter::~PopupPresenter()
{
    if (m_phonesDialog)
        delete m_phonesDialog.data();
    if (m_callWindow)
        delete m_callWindow.data();
    m_callInfo.reset();
    if (m_alertWindow)
        delete m_alertWindow.data();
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
    if (m_pendingCall && m_pendingCall->leg.sameLeg(leg))
        m_pendingCall.reset();
    if (m_callWindow && m_callWindowLeg.sameLeg(leg)) {
        // Not built anew here, so deferred: whatever handler of the window
        // may run now ends first.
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
    m_buildQueued = false;
    if (m_pendingAlert) {
        const AlertRequest request = std::move(*m_pendingAlert);
        m_pendingAlert.reset();
        buildAlert(request);
    }
    if (m_pendingCall) {
        const CallRequest request = std::move(*m_pendingCall);
        m_pendingCall.reset();
        buildCall(request);
    }
}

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

void PopupPresenter::buildAlert(const AlertRequest& request)
{
    // The window goes before its notice: it reads the notice while it lives.
    if (m_alertWindow)
        delete m_alertWindow.data();
    m_alertInfo.reset(new Orva::OrvaNotificationInfoBase(request.caption, request.severity,
                                                         Orva::OrvaNotificationInfoBase::LogoIcon, request.text,
                                                         request.caption),
                      false);
    auto* window = new Orva::OrvaNotificationWindow(m_alertInfo.get(), nullptr);
    m_alertWindow = window;
    window->placeAndPaint(shownBesides(window));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    if (request.milliseconds != -1)
        QTimer::singleShot(request.milliseconds, window, &QWidget::close);
}

void PopupPresenter::buildCall(const CallRequest& request)
{
    if (m_callWindow)
        delete m_callWindow.data();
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
    m_callWindowLeg = request.leg;
    QTUTIL_CHECK(connect(window, &QtCallNotificationWindow::acceptTriggerSignal, this, &PopupPresenter::accepted),
                 "PopupPresenter::buildCall");
    window->placeAndPaint(shownBesides(window));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
}

QtPhones* PopupPresenter::showPhones(const PhoneCollection& phones)
{
    if (m_phonesDialog)
        m_phonesDialog->deleteLater();
    m_phonesDialog = new QtPhones(phones);
    m_phonesDialog->show();
    m_phonesDialog->activateWindow();
    return m_phonesDialog.data();
}
