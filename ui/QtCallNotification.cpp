/*
 * Extends the notice window with a row of two links for a call, Accept and Ignore, and shortens a
 * long caller name so that the rest of the alert stays in sight. The constructor stores the call's
 * data, builds the row and then fits the text once, before the window is shown. Accept emits the
 * stored data and then closes the window; Ignore only closes it. Shortening changes the browser's
 * text alone, so receivers of the signal still get the full name.
 */
#include "ui/QtCallNotification.h"

#include "app/core/CallActions.h"
#include "Shared/Util/QtUtilities.h"
#include "ui/IOrvaNotificationInfo.h"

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
    // The members above must be set by now, since setupUi ends in shortenCallerName, which reads
    // the caller's name and number.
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
    // The link needs some target for linkActivated to fire, but its value is unused: each label
    // has its own slot, and both ignore the argument.
    acceptLabel->setText(withLinkColour(tr("<a href='a'>Accept</a>")));
    acceptLabel->setAlignment(Qt::AlignCenter);
    QFont bold = acceptLabel->font();
    bold.setBold(true);
    acceptLabel->setFont(bold);

    ignoreLabel = new QLabel(this);
    ignoreLabel->setObjectName(QStringLiteral("ignoreLabel"));
    ignoreLabel->setBackgroundRole(QPalette::NoRole);
    ignoreLabel->setTextFormat(Qt::RichText);
    ignoreLabel->setText(withLinkColour(tr("<a href='a'>Ignore</a>")));
    ignoreLabel->setAlignment(Qt::AlignCenter);
    ignoreLabel->setFont(bold);

    mainLayout->addLayout(row);
    row->addWidget(acceptLabel);
    row->addWidget(ignoreLabel);

    // The new row takes height from the browser, so the layout is brought up to date before the
    // text is measured against it.
    mainLayout->activate();
    shortenCallerName();
}

void QtCallNotificationWindow::shortenCallerName()
{
    const QString text = info ? info->text() : QString();
    if (callerName.isEmpty() || fitsWhenTallest(text))
        return;
    // Only the call's own alert is rebuilt; any other text keeps its words and scrolls.
    bool inbound = true;
    // The notice does not carry the call's direction here, so it is found by building the alert
    // both ways and comparing. The same flag then rebuilds the text with the shorter name.
    if (text != CallActions::alertText(inbound, callerName, callerNumber)) {
        inbound = false;
        if (text != CallActions::alertText(inbound, callerName, callerNumber))
            return;
    }

    // Far more of a name than the box could ever show, so that a huge one costs little.
    constexpr int longestShownName = 512;
    const QString name = callerName.left(longestShownName);

    // The widest cut of the name with which the whole text, number included, fits.
    const QString ellipsis(QChar(0x2026));
    // The widths only steer the search; whether a cut is accepted is decided by fitsWhenTallest on
    // the whole text.
    const QFontMetrics metrics(browser->document()->defaultFont());
    QString best = ellipsis;
    int narrowest = 0;
    // One pixel less than the full width makes elidedText cut the name at each width tried.
    int widest = metrics.horizontalAdvance(name) - 1;
    // Binary search over pixel widths: for a name 100 wide the range is 0 to 99 and the first try
    // is 49. If that fits, 50 to 99 remains and 74 is next; if not, 0 to 48 remains. When no width
    // fits, best is still the bare ellipsis.
    while (narrowest <= widest) {
        const int width = narrowest + (widest - narrowest) / 2;
        QString candidate = metrics.elidedText(name, Qt::ElideRight, width);
        // A width too small for the ellipsis itself can give a text without one, so the bare
        // ellipsis stands in and the cut stays visible.
        if (!candidate.endsWith(ellipsis))
            candidate = ellipsis;
        if (fitsWhenTallest(CallActions::alertText(inbound, candidate, callerNumber))) {
            best = candidate;
            narrowest = width + 1;
        } else {
            widest = width - 1;
        }
    }
    browser->setPlainText(CallActions::alertText(inbound, best, callerNumber));
}

void QtCallNotificationWindow::acceptSlot(const QString&)
{
    // A receiver may delete the window; close only if it is still there.
    QPointer<QtCallNotificationWindow> self(this);
    emit acceptTriggerSignal(globalCallId, callerNumber, callerName, calledNumber, appIndex, appPath, cmdLine, cad);
    if (self)
        close();
}

void QtCallNotificationWindow::rejectSlot(const QString&)
{
    close();
}
