#include "app/PopupPresenter.h"

#include "ui/OrvaNotificationWindow.h"
#include "ui/QtCallNotification.h"
#include "ui/QtPhones.h"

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
    // Error and alert pop-ups share one place: a new one replaces the one on screen.
    Orva::NotificationInfoPtr info(
        new Orva::OrvaNotificationInfoBase(caption, severity, Orva::OrvaNotificationInfoBase::LogoIcon, text, caption),
        false);
    if (m_alertWindow)
        m_alertWindow->deleteLater();
    auto* window = new Orva::OrvaNotificationWindow(info.get(), nullptr);
    m_alertInfo = info;
    m_alertWindow = window;
    window->placeAndPaint();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    if (milliseconds != -1)
        QTimer::singleShot(milliseconds, window, &QWidget::close);
}

QtCallNotificationWindow* PopupPresenter::showAlert(const CallLeg& leg, const CallActions::StartAction& action)
{
    const QString caption = tr("Tavo Notification");
    Orva::NotificationInfoPtr info(
        new Orva::OrvaNotificationInfoBase(caption, 0, Orva::OrvaNotificationInfoBase::LogoIcon,
                                           CallActions::alertText(leg.inbound, action.callerName, action.callerNumber),
                                           caption),
        false);
    if (m_callWindow)
        m_callWindow->deleteLater();
    auto* window =
        new QtCallNotificationWindow(info.get(), nullptr, action.globalCallId, action.callerNumber, action.callerName,
                                     action.calledNumber, action.appIndex, action.appPath, action.cmdLine, action.cad);
    m_callInfo = info;
    m_callWindow = window;
    m_callWindowLeg = leg;
    window->placeAndPaint();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    return window;
}

void PopupPresenter::callCleared(const CallLeg& leg)
{
    if (m_callWindow && m_callWindowLeg.sameLeg(leg)) {
        m_callWindow->deleteLater();
        m_callWindow = nullptr;
    }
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
