/*
 * A notification window for a call with two links, Accept and Ignore, added below the content of
 * the base window. It keeps its own copy of the call's data from construction on, and Accept sends
 * exactly that data out in one signal, so a receiver needs no look-up of the call. Both links end
 * in close(), and Ignore does nothing else.
 */
#include "app/QtCallNotification.h"

#include "Shared/Util/QtUtilities.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

QtCallNotificationWindow::QtCallNotificationWindow(Orva::IOrvaNotificationInfo* notice,
                                                   PopupNtf::INotificationCmdHandler* handler,
                                                   const QString& globalCallId_, const QString& callerNumber_,
                                                   const QString& callerName_, const QString& calledNumber_,
                                                   int appIndex_, const QString& appPath_, const QString& cmdLine_,
                                                   const CadVelkCollection& cad_)
    : Orva::OrvaNotificationWindow(notice, handler)
    , globalCallId(globalCallId_)
    , callerNumber(callerNumber_)
    , callerName(callerName_)
    , calledNumber(calledNumber_)
    , appIndex(appIndex_)
    , appPath(appPath_)
    , cmdLine(cmdLine_)
    , cad(cad_)
{
    // Has to come before the connections, since it creates the two labels they are made on.
    setupUi();
    QTUTIL_CHECK(connect(acceptLabel, &QLabel::linkActivated, this, &QtCallNotificationWindow::acceptSlot),
                 "QtCallNotificationWindow::QtCallNotificationWindow");
    QTUTIL_CHECK(connect(ignoreLabel, &QLabel::linkActivated, this, &QtCallNotificationWindow::rejectSlot),
                 "QtCallNotificationWindow::QtCallNotificationWindow");
}

QtCallNotificationWindow::~QtCallNotificationWindow() = default;

void QtCallNotificationWindow::setupUi()
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(6);

    acceptLabel = new QLabel(this);
    acceptLabel->setObjectName(QStringLiteral("acceptLabel"));
    acceptLabel->setBackgroundRole(QPalette::NoRole);
    acceptLabel->setTextFormat(Qt::RichText);
    // The text must be a link, because linkActivated comes only from an anchor. Its target, 'a',
    // is just a filler: both slots ignore the argument.
    acceptLabel->setText(tr("<a href='a'>Accept</a>"));
    acceptLabel->setAlignment(Qt::AlignCenter);
    // A changed copy of the label's own font, used for both labels so that they keep the same
    // look.
    QFont bold = acceptLabel->font();
    bold.setBold(true);
    acceptLabel->setFont(bold);

    ignoreLabel = new QLabel(this);
    ignoreLabel->setObjectName(QStringLiteral("ignoreLabel"));
    ignoreLabel->setBackgroundRole(QPalette::NoRole);
    ignoreLabel->setTextFormat(Qt::RichText);
    ignoreLabel->setText(tr("<a href='a'>Ignore</a>"));
    ignoreLabel->setAlignment(Qt::AlignCenter);
    ignoreLabel->setFont(bold);

    mainLayout->addLayout(row);
    row->addWidget(acceptLabel);
    row->addWidget(ignoreLabel);

    // Equal minimum and maximum sizes fix the window's size, so neither a long text nor the user
    // can change it.
    setMinimumSize(Width, Height);
    setMaximumSize(Width, Height);
}

void QtCallNotificationWindow::acceptSlot(const QString&)
{
    // A receiver may delete the window; close only if it is still there.
    QPointer<QtCallNotificationWindow> self(this);
    // Sent before close(), so directly connected receivers run while the window is still open.
    // They may take their time or open other windows; the closing waits until they return.
    emit acceptTriggerSignal(globalCallId, callerNumber, callerName, calledNumber, appIndex, appPath, cmdLine, cad);
    if (self)
        close();
}

// No signal tells of the refusal: outside this window, Ignore looks the same as closing it.
void QtCallNotificationWindow::rejectSlot(const QString&)
{
    close();
}
