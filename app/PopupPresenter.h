#pragma once

#include "app/core/CallActions.h"
#include "app/core/CallLeg.h"
#include "app/core/PhoneCollection.h"
#include "ui/OrvaNotificationInfoBase.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QtCallNotificationWindow;
class QtPhones;

namespace Orva {
class OrvaNotificationWindow;
}

// The controller's windows that come up by themselves: the error and alert
// pop-up, the call pop-up and the chooser of a contact's numbers. One of
// each is on screen at a time; a new one replaces the one before. GUI thread.
class PopupPresenter : public QObject
{
    Q_OBJECT

public:
    // How long an error stays on screen.
    static constexpr int ErrorMs = 5000;

    explicit PopupPresenter(QObject* parent = nullptr);
    // Deletes every window still open.
    ~PopupPresenter() override;

    PopupPresenter(const PopupPresenter&) = delete;
    PopupPresenter& operator=(const PopupPresenter&) = delete;

    // The error and alert pop-up; milliseconds -1: it stays until closed.
    void showErrorPopup(const QString& text, int milliseconds = ErrorMs);
    void notifyAlertNonModal(int severity, const QString& text, int milliseconds);
    // The call pop-up of leg, offering action; the caller connects its Accept.
    QtCallNotificationWindow* showAlert(const CallLeg& leg, const CallActions::StartAction& action);
    // The call pop-up goes only when its own leg clears.
    void callCleared(const CallLeg& leg);
    // The chooser of one of phones; the caller connects its choice.
    QtPhones* showPhones(const PhoneCollection& phones);

    Orva::OrvaNotificationWindow* alertWindow() const;
    QtCallNotificationWindow* callWindow() const;
    QtPhones* phonesDialog() const;

private:
    void showPopup(const QString& caption, int severity, const QString& text, int milliseconds);

    Orva::NotificationInfoPtr m_alertInfo;
    QPointer<Orva::OrvaNotificationWindow> m_alertWindow;
    Orva::NotificationInfoPtr m_callInfo;
    QPointer<QtCallNotificationWindow> m_callWindow;
    CallLeg m_callWindowLeg;
    QPointer<QtPhones> m_phonesDialog;
};
