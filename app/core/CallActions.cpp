#include "app/core/CallActions.h"

#include "app/core/AppConstants.h"
#include "app/core/CommandLineExpander.h"
#include "platform/UnboundedWait.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/LogRecordText.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <limits>

namespace {

// How much of a failed command line its log record keeps.
constexpr size_t FailedCommandBytes = 16 * 1024;

QString readText(const char* key)
{
    return QtUtil::ReadSetting(QSettings::UserScope, key);
}

bool readBool(const char* key)
{
    return QtUtil::ReadBoolSetting(QSettings::UserScope, key);
}

int readInt(const char* key)
{
    return QtUtil::ReadIntSetting(QSettings::UserScope, key);
}

} // namespace

CallActions::CallActions(platform::Launcher* launcher, Clock clock, QObject* parent, ActionRateBound::Options rate)
    : QObject(parent)
    , m_launcher(launcher)
    , m_clock(std::move(clock))
    , m_rate(std::move(rate))
{
    m_floodEnd.setSingleShot(true);
    connect(&m_floodEnd, &QTimer::timeout, this, &CallActions::settleFlood);
}

bool CallActions::admitAction()
{
    if (m_rate.admit())
        return true;
    if (!m_floodEnd.isActive())
        m_floodEnd.start(m_rate.untilFull());
    return false;
}

void CallActions::settleFlood()
{
    // Actions taken meanwhile kept the bucket from filling: wait for it again.
    if (!m_rate.settle() && m_rate.leftOut() > 0)
        m_floodEnd.start(m_rate.untilFull());
}

QDateTime CallActions::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

CallActions::StartDecision CallActions::handleCallEvent(const CallEventData& event, bool answered,
                                                        StartAction* action) const
{
    if (event.callerNumber.startsWith(QLatin1String("monitor.server"))) {
        APP_LOG << "Do nothing - silent monitor call";
        return StartDecision::Nothing;
    }
    APP_LOG << "caller number=" << event.callerNumber.toStdString();

    const bool inbound = event.leg.inbound;
    if ((inbound && readBool(SettingsKeys::Inbound)) || (!inbound && readBool(SettingsKeys::Outbound))) {
        APP_LOG << "Do nothing since inbound action, or outbound disabled";
        return StartDecision::Nothing;
    }

    const bool onAnswer = readBool(SettingsKeys::OnAnswer);
    const bool prompt = readBool(SettingsKeys::Prompt);
    const bool ignoreEmpty = readBool(SettingsKeys::CallerIdEmpty);
    const bool ignoreMatch = readBool(SettingsKeys::CallerIdMatch);
    const QString pattern = readText(SettingsKeys::CallerIdPattern);

    // Ringing, or an answer whose ringing was never seen; or, on answer, an
    // answer that voice mail did not give.
    const bool due =
        onAnswer ? (answered && !isVoiceMailLeg(event.answeringName)) : (!answered || event.missedDelivered);
    if (!due || !callerIdFilterPasses(event.callerNumber, ignoreEmpty, ignoreMatch, pattern))
        return StartDecision::Nothing;

    action->globalCallId = event.globalCallId;
    action->callerNumber = event.callerNumber;
    action->callerName = event.callerName;
    action->calledNumber = event.calledNumber;
    action->appIndex = readInt(SettingsKeys::AppUsed);
    action->appPath = readText(SettingsKeys::AppPathSetting);
    action->cmdLine = readText(SettingsKeys::CmdLineSetting);
    action->cad = event.cad;
    return prompt ? StartDecision::Prompt : StartDecision::Launch;
}

QString CallActions::alertText(bool inbound, const QString& callerName, const QString& callerNumber)
{
    const QString numberPart = callerNumber.isEmpty() ? QString() : QStringLiteral("with number ") + callerNumber;
    const QString namePart = callerName.isEmpty() ? QString() : QStringLiteral(" ") + callerName;
    // One pass, so a "%2" in the name cannot pull the number in.
    return QCoreApplication::translate("QtUiThread", "You have %1 call from %2 %3.")
        .arg(inbound ? QStringLiteral("inbound") : QStringLiteral("outbound"), namePart, numberPart);
}

void CallActions::triggerStartAction(const StartAction& action)
{
    if (!admitAction())
        return;
    triggerAction(action.globalCallId, action.callerNumber, action.callerName, action.calledNumber, action.appIndex,
                  action.appPath, action.cmdLine, action.cad);
}

void CallActions::triggerAction(const QString& globalCallId, const QString& callerNumber, const QString& callerName,
                                const QString& calledNumber, int appIndex, const QString& appPath,
                                const QString& cmdLine, const CadVelkCollection& cad)
{
    QString caller = callerNumber;
    QString called = calledNumber;
    if (readBool(SettingsKeys::EnabledLD)) {
        const int digits = readInt(SettingsKeys::LastDigits);
        caller = caller.right(digits);
        called = called.right(digits);
    }

    CommandLineExpander expander;
    expander.add(QString::fromLatin1(AppConstants::GlobalCallIdPlaceholder), globalCallId);
    expander.add(QString::fromLatin1(AppConstants::CallerNumberPlaceholder), caller);
    expander.add(QString::fromLatin1(AppConstants::CallerNamePlaceholder), callerName);
    expander.add(QString::fromLatin1(AppConstants::CalledNumberPlaceholder), called);
    expander.add(QString::fromLatin1(AppConstants::CrmUsernamePlaceholder), readText(SettingsKeys::CrmLogin));
    expander.add(
        QString::fromLatin1(AppConstants::CrmPasswordPlaceholder),
        QtUtil::ReadEncryptedSetting(QSettings::UserScope, SettingsKeys::CrmPassword, SettingsKeys::PasswordCipherKey),
        true);
    addCadPlaceholders(&expander, parseCadData(readText(SettingsKeys::CadData)), cad);
    launch(appIndex, appPath, cmdLine, expander, true);
}

void CallActions::handleCallEnd(const CallLeg& leg)
{
    if (!readBool(SettingsKeys::EnabledEnd))
        return;
    if (leg.start.isNull()) {
        APP_LOG << "Do nothing because startCall is empty, so it might be that Delivered missed";
        return;
    }
    if (leg.inbound && readBool(SettingsKeys::Inbound)) {
        APP_LOG << "Do nothing because call is inbound and it's disabled in settings.";
        return;
    }
    // A wall clock set back during the call would give a negative duration.
    const qint64 seconds = leg.start.secsTo(now());
    const int duration = static_cast<int>(qBound<qint64>(0, seconds, std::numeric_limits<int>::max()));

    const int appIndex = readInt(SettingsKeys::AppUsedEnd);
    const QString appPath = readText(SettingsKeys::AppPathEndSetting);
    const QString cmdLine = readText(SettingsKeys::CmdLineEndSetting);
    const bool ignoreEmpty = readBool(SettingsKeys::CallerIdEmpty);
    const bool ignoreMatch = readBool(SettingsKeys::CallerIdMatch);
    const QString pattern = readText(SettingsKeys::CallerIdPattern);
    if (callerIdFilterPasses(leg.remoteNumber, ignoreEmpty, ignoreMatch, pattern) && admitAction())
        triggerEndAction(leg.callId, duration, appIndex, appPath, cmdLine);
}

void CallActions::triggerEndAction(const QString& callId, int callDuration, int appIndex, const QString& appPath,
                                   const QString& cmdLine)
{
    CommandLineExpander expander;
    expander.add(QString::fromLatin1(AppConstants::CallIdPlaceholder), callId);
    expander.add(QString::fromLatin1(AppConstants::CallDurationPlaceholder), QString::number(callDuration));
    launch(appIndex, appPath, cmdLine, expander, false);
}

void CallActions::launch(int appIndex, const QString& appPath, const QString& cmdLine,
                         const CommandLineExpander& expander, bool logged)
{
    platform::Launcher::Result result;
    QString failure;
    // A program on a folder that does not answer (a network mount) holds its
    // start, and a desktop's handler its page.
    const platform::UnboundedWait inside("the GUI thread, inside a call action's launch");
    if (appIndex == ApplicationIndex) {
        const CommandLineExpander::Arguments line = expander.expandArguments(cmdLine);
        if (logged)
            APP_LOG << "app=" << appPath.toStdString() << ", exec=" << line.logText.toStdString();
        result = m_launcher->startProgram(appPath, line.arguments);
        failure = QStringLiteral("could not start app=") + appPath + QStringLiteral(", exec=") + line.logText;
    } else {
        const CommandLineExpander::Text line = expander.expandUrl(cmdLine);
        if (logged)
            APP_LOG << "app=" << maskUrlPassword(appPath).toStdString() << ", exec=" << line.logText.toStdString();
        result = m_launcher->openUrl(actionUrl(appPath + line.text));
        failure = QStringLiteral("could not open url=") + maskUrlPassword(appPath + line.logText);
    }
    if (result == platform::Launcher::Result::Started)
        return;
    const QString error = launchErrorText(result);
    const QString systemReason = m_launcher->failureReason();
    const QString reason = systemReason.isEmpty() ? error : systemReason;
    // The pop-up goes when its time is up; the log keeps what failed. The
    // reason comes first and the command line, which may be megabytes of
    // call data, is cut on its own, so the record's cut never takes the reason.
    APP_LOG_AT("CallActions::launch") << "error=" << reason.toStdString() << ", "
                                      << LogRecordText::cut(failure.toStdString(), FailedCommandBytes);
    emit launchFailed(error);
}

bool CallActions::callerIdFilterPasses(const QString& number, bool ignoreEmpty, bool ignoreMatch,
                                       const QString& pattern)
{
    if (ignoreEmpty && number.isEmpty())
        return false;
    // Only the lengths are compared: "XXXX" stands for any four characters,
    // and so does any other pattern of four characters.
    if (ignoreMatch && number.size() == pattern.size())
        return false;
    return true;
}

bool CallActions::isVoiceMailLeg(const QString& answeringName)
{
    return answeringName.startsWith(QLatin1String("VM-"));
}

int CallActions::findCadValue(const QString& name, const CadVelkCollection& cad, CadItem* item)
{
    const std::string key = name.toStdString();
    for (const CadItem& candidate : cad) {
        if (candidate.name == key) {
            *item = candidate;
            return candidate.value.empty() ? 2 : 1;
        }
    }
    return 4;
}

void CallActions::addCadPlaceholders(CommandLineExpander* expander, const QVector<CadDefinition>& definitions,
                                     const CadVelkCollection& cad)
{
    for (const CadDefinition& definition : definitions) {
        const QString placeholder = QStringLiteral("%CAD_") + definition.name + QLatin1Char('%');
        if (expander->contains(placeholder))
            continue;
        CadItem item;
        const int found = findCadValue(definition.name, cad, &item);
        QString text;
        switch (found & definition.action) {
        case 1:
            text = QString::fromStdString(item.value);
            break;
        case 2:
        case 4:
            text = definition.defaultValue;
            break;
        default:
            break;
        }
        expander->add(placeholder, text);
    }
}

QString CallActions::shellExecuteErrorText(int code)
{
    switch (code) {
    case 0:
        return tr("The operating system is out of memory or resources.");
    case 2:
    case 3:
        return tr("The specified file was not found.");
    case 5:
        return tr("The operating system denied access to the specified file.");
    case 8:
        return tr("There was not enough memory to complete the operation.");
    case 11:
        return tr("The .exe file is invalid (non-Win32 .exe or error in .exe image).");
    case 26:
        return tr("A sharing violation occurred.");
    case 27:
        return tr("The file name association is incomplete or invalid.");
    case 28:
        return tr("The DDE transaction could not be completed because the request timed out.");
    case 29:
        return tr("The DDE transaction failed.");
    case 30:
        return tr("The DDE transaction could not be completed because other DDE transactions were being processed.");
    case 31:
        return tr("There is no application associated with the given file name extension. This error will also be "
                  "returned if you attempt to print a file that is not printable.");
    case 32:
        return tr("The specified DLL was not found.");
    default:
        return tr("Unresolved error.");
    }
}

QString CallActions::launchErrorText(platform::Launcher::Result result)
{
    using Result = platform::Launcher::Result;
    switch (result) {
    case Result::Started:
        return QString();
    case Result::FileNotFound:
        return shellExecuteErrorText(2);
    case Result::AccessDenied:
        return shellExecuteErrorText(5);
    case Result::NotAProgram:
        return shellExecuteErrorText(11);
    case Result::FileBusy:
        return shellExecuteErrorText(26);
    // The kernel refuses a command line that does not fit the room it sets
    // aside for a new program's arguments: the launch needed more memory
    // than it may have. The system itself is not short of anything (0), and
    // nothing is wrong with the file (2, 5, 11).
    case Result::ArgumentsTooLong:
    case Result::OutOfMemory:
        return shellExecuteErrorText(8);
    case Result::OutOfResources:
        return shellExecuteErrorText(0);
    case Result::NoHandler:
        return shellExecuteErrorText(31);
    case Result::Failed:
        break;
    }
    return shellExecuteErrorText(-1);
}

QString CallActions::maskUrlPassword(const QString& text)
{
    // scheme://user:password@host: the password is the text between the
    // first ":" of the authority and its "@".
    static const QRegularExpression userInfo(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^/?#@:]*:)[^/?#@]*@"));
    QString masked = text;
    const QRegularExpressionMatch match = userInfo.match(text);
    if (match.hasMatch())
        masked.replace(0, match.capturedLength(), match.captured(1) + QLatin1String(CommandLineExpander::Mask) + '@');
    return masked;
}

QUrl CallActions::actionUrl(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.scheme().isEmpty())
        return url;
    return QUrl::fromUserInput(text);
}
