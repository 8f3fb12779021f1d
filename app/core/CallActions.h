#pragma once

#include "app/core/ActionRateBound.h"
#include "app/core/CadDefinition.h"
#include "app/core/CallEventData.h"
#include "app/core/CallLeg.h"
#include "platform/Launcher.h"
#include "protocol/events/CallEventParams.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class CommandLineExpander;

// The configured start and end actions of a call, on the GUI thread: whether
// an event's action is due, filling the call's data into the command line
// and launching it. Settings are read at each use.
//
// The actions a call event runs by itself (a start action without a prompt,
// every end action) share one ActionRateBound: a burst of calls starts a few
// programs a second, and one log line counts what it left out. An action the
// user asks for on the pop-up always runs.
//
// For administrators: a program started with "%CrmPassword%" in its command
// line receives the password in its argv, which every local user can read
// through /proc/<pid>/cmdline unless /proc is mounted with hidepid=2. The
// program's own log shows the password masked.
class CallActions : public QObject
{
    Q_OBJECT

public:
    enum class StartDecision
    {
        Nothing,
        Prompt, // ask with the call pop-up; Accept runs triggerAction
        Launch  // run triggerAction now
    };

    // The data a start action is run with, as the pop-up hands it back.
    struct StartAction
    {
        QString globalCallId;
        QString callerNumber;
        QString callerName;
        QString calledNumber;
        int appIndex = 0;
        QString appPath;
        QString cmdLine;
        CadVelkCollection cad;
    };

    using Clock = std::function<QDateTime()>;

    // AppUsed value that starts a program; any other value opens a URL.
    static constexpr int ApplicationIndex = 1;

    // launcher must outlive this object; clock gives the local time (empty:
    // the system clock); rate bounds the actions the events run by themselves.
    explicit CallActions(platform::Launcher* launcher, Clock clock = Clock(), QObject* parent = nullptr,
                         ActionRateBound::Options rate = ActionRateBound::Options());

    // The launch decision for a delivered (answered false) or established
    // (answered true) event; action is filled unless Nothing comes back.
    StartDecision handleCallEvent(const CallEventData& event, bool answered, StartAction* action) const;

    // The call pop-up's text, plain text.
    static QString alertText(bool inbound, const QString& callerName, const QString& callerNumber);

    // triggerAction with the data of a decision, within the rate bound.
    void triggerStartAction(const StartAction& action);

    // A leg has ended: runs the end action when "EnabledEnd" is set, the leg
    // has a start, the "Inbound" rule lets it through and the remote number
    // passes the caller-number filter, within the rate bound.
    void handleCallEnd(const CallLeg& leg);

    static bool callerIdFilterPasses(const QString& number, bool ignoreEmpty, bool ignoreMatch, const QString& pattern);
    static bool isVoiceMailLeg(const QString& answeringName);
    // 1 found with a value, 2 found empty, 4 absent (item left untouched).
    static int findCadValue(const QString& name, const CadVelkCollection& cad, CadItem* item);
    // Adds a "%CAD_<name>%" placeholder for each configured field, with the
    // text its action bits give for this call; the first of equal names wins.
    static void addCadPlaceholders(CommandLineExpander* expander, const QVector<CadDefinition>& definitions,
                                   const CadVelkCollection& cad);
    static QString shellExecuteErrorText(int code);
    // The error pop-up's text for a failed launch: the closest of the table.
    static QString launchErrorText(platform::Launcher::Result result);
    // The address opened in URL mode: appPath directly followed by the
    // filled tail; without a scheme it is read as a user would type it.
    static QUrl actionUrl(const QString& text);
    // text with the password of a "scheme://user:password@" address masked.
    static QString maskUrlPassword(const QString& text);

signals:
    // A launch failed; text is the message for the error pop-up. The
    // system's reason, then the program or address (secrets masked, cut to a
    // bound of its own), are logged too.
    void launchFailed(const QString& text);

public slots:
    // The start action (also what the call pop-up's Accept runs).
    void triggerAction(const QString& globalCallId, const QString& callerNumber, const QString& callerName,
                       const QString& calledNumber, int appIndex, const QString& appPath, const QString& cmdLine,
                       const CadVelkCollection& cad);
    // The end action: "%CallId%" and "%CallDuration%" (whole seconds).
    void triggerEndAction(const QString& callId, int callDuration, int appIndex, const QString& appPath,
                          const QString& cmdLine);

private:
    void launch(int appIndex, const QString& appPath, const QString& cmdLine, const CommandLineExpander& expander,
                bool logged);
    QDateTime now() const;
    // Whether the rate bound lets an action of an event run now.
    bool admitAction();
    // The flood's count once its bucket is full again, with no call to wait for.
    void settleFlood();

    platform::Launcher* m_launcher;
    Clock m_clock;
    ActionRateBound m_rate;
    QTimer m_floodEnd;
};
