#pragma once

#include "protocol/events/CallEventParams.h"
#include "ui/OrvaNotificationWindow.h"

#include <QString>

class QLabel;

// The pop-up that asks whether to start the call action: a notice with the
// links Accept and Ignore below its text. Accept hands the call's data back
// through acceptTriggerSignal and closes; Ignore and the close picture only
// close. The owner deletes it (deleteLater when inside one of its signals).
// The pop-up grows with the caller's name; a name too long for the tallest
// pop-up is cut short with an ellipsis, so that the number stays in sight
// without scrolling.
class QtCallNotificationWindow : public Orva::OrvaNotificationWindow
{
    Q_OBJECT

public:
    QtCallNotificationWindow(Orva::IOrvaNotificationInfo* info, PopupNtf::INotificationCmdHandler* cmdHandler,
                             const QString& globalCallId, const QString& callerNumber, const QString& callerName,
                             const QString& calledNumber, int appIndex, const QString& appPath, const QString& cmdLine,
                             const CadVelkCollection& cad);
    ~QtCallNotificationWindow() override;

signals:
    void acceptTriggerSignal(const QString& globalCallId, const QString& callerNumber, const QString& callerName,
                             const QString& calledNumber, int appIndex, const QString& appPath, const QString& cmdLine,
                             const CadVelkCollection& cad);

public slots:
    void acceptSlot(const QString& link);
    void rejectSlot(const QString& link);

private:
    void setupUi();
    void shortenCallerName();

    QLabel* acceptLabel = nullptr;
    QLabel* ignoreLabel = nullptr;
    QString globalCallId;
    QString callerNumber;
    QString callerName;
    QString calledNumber;
    int appIndex;
    QString appPath;
    QString cmdLine;
    CadVelkCollection cad;
};
