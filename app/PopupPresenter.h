#pragma once

#include "app/core/CallActions.h"
#include "app/core/CallLeg.h"
#include "app/core/PhoneCollection.h"
#include "ui/OrvaNotificationInfoBase.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QtCallNotificationWindow;
class QWidget;
class QtPhones;

namespace Orva {
class OrvaNotificationWindow;
}

// The controller's windows that come up by themselves: the error and alert
// pop-up, the call pop-up and the chooser of a contact's numbers. One of
// each is on screen at a time; a new one replaces the one before, and a
// pop-up stacks clear of the other kind's on screen, a small gap apart. When
// one goes, the other goes back to the place it would have by itself. GUI
// thread.
//
// A burst of events asks for many pop-ups at once, and each window costs
// hundreds of kilobytes to build. So the error and alert pop-up and the call
// pop-up are not built when asked for: the newest request of each kind waits
// for one queued build, which runs from the event loop once the requests
// already queued there are handled. A burst thus builds one window of each
// kind, and the replaced window goes at once: a build never runs inside a
// window's own handler. Events that the GUI thread takes in slices
// (holdBuildsWhile) hold the build until the last of them is handled.
class PopupPresenter : public QObject
{
    Q_OBJECT

public:
    // How long an error stays on screen.
    static constexpr int ErrorMs = 5000;

    explicit PopupPresenter(QObject* parent = nullptr);
    // Deletes every window still open; requests not yet built are dropped.
    ~PopupPresenter() override;

    PopupPresenter(const PopupPresenter&) = delete;
    PopupPresenter& operator=(const PopupPresenter&) = delete;

    // The error and alert pop-up; milliseconds -1: it stays until closed.
    void showErrorPopup(const QString& text, int milliseconds = ErrorMs);
    void notifyAlertNonModal(int severity, const QString& text, int milliseconds);
    // The call pop-up of leg, offering action; its Accept comes back as
    // accepted().
    void showAlert(const CallLeg& leg, const CallActions::StartAction& action);
    // The call pop-up goes only when its own leg clears; one of that leg not
    // yet built is not built.
    void callCleared(const CallLeg& leg);
    // The chooser of one of phones; the caller connects its choice.
    QtPhones* showPhones(const PhoneCollection& phones);
    // A queued build waits while waiting() is true: for the call events that
    // the GUI thread handles in slices, between which the build would run.
    void holdBuildsWhile(std::function<bool()> waiting) { m_holdBuilds = std::move(waiting); }

    // The windows built and not replaced, if any.
    Orva::OrvaNotificationWindow* alertWindow() const;
    QtCallNotificationWindow* callWindow() const;
    QtPhones* phonesDialog() const;

signals:
    // Accept of the call pop-up, with the data the pop-up was built with.
    void accepted(const QString& globalCallId, const QString& callerNumber, const QString& callerName,
                  const QString& calledNumber, int appIndex, const QString& appPath, const QString& cmdLine,
                  const CadVelkCollection& cad);

protected:
    // A pop-up hidden (closed, timed out, its call cleared) gives its place
    // back: the other one moves to where it goes alone.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct AlertRequest
    {
        QString caption;
        int severity = 0;
        QString text;
        int milliseconds = -1;
    };
    struct CallRequest
    {
        CallLeg leg;
        CallActions::StartAction action;
    };

    void showPopup(const QString& caption, int severity, const QString& text, int milliseconds);
    // Queues the build unless one is queued already.
    void scheduleBuild();
    void buildPending();
    void buildAlert(const AlertRequest& request);
    void buildCall(const CallRequest& request);
    // Where the pop-ups other than window are on screen: a new one stacks
    // clear of them.
    QVector<QRect> shownBesides(const QWidget* window) const;
    // Places each pop-up on screen again, clear of the others still there.
    void placeAgain();

    std::optional<AlertRequest> m_pendingAlert;
    std::optional<CallRequest> m_pendingCall;
    bool m_buildQueued = false;
    std::function<bool()> m_holdBuilds;

    Orva::NotificationInfoPtr m_alertInfo;
    QPointer<Orva::OrvaNotificationWindow> m_alertWindow;
    Orva::NotificationInfoPtr m_callInfo;
    QPointer<QtCallNotificationWindow> m_callWindow;
    CallLeg m_callWindowLeg;
    QPointer<QtPhones> m_phonesDialog;
};
