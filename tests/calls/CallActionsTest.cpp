#include "CallTestSupport.h"
#include "support/AppLogRecorder.h"
#include "support/FileModes.h"
#include "support/RecordingLauncher.h"
#include "support/UrlCatcher.h"

#include "app/core/CallActions.h"
#include "app/core/CallLegTracker.h"
#include "platform/UnboundedWait.h"
#include "Shared/Util/LogRecordText.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "ui/OrvaNotificationInfoBase.h"
#include "ui/QtCallNotification.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>

namespace {

using Decision = CallActions::StartDecision;

void setBool(const char* key, bool value)
{
    QtUtil::WriteBoolSetting(QSettings::UserScope, key, value);
}

void setInt(const char* key, int value)
{
    QtUtil::WriteIntSetting(QSettings::UserScope, key, value);
}

void setText(const char* key, const QString& value)
{
    QtUtil::WriteSetting(QSettings::UserScope, key, value);
}

// The tracker and the actions wired as the controller wires them, with one
// clock for both and a launcher that records. The rate bound's clock stands
// still, so what it lets through does not hang on the machine's pace.
class CallActionsTest : public ::testing::Test
{
protected:
    static ActionRateBound::Options stoppedRateClock()
    {
        ActionRateBound::Options rate;
        rate.clock = [] { return std::chrono::steady_clock::time_point(); };
        return rate;
    }

    CallActionsTest()
        : tracker([this] { return clock; })
        , actions(
              &launcher, [this] { return clock; }, nullptr, stoppedRateClock())
    {
        QtUtil::CreateSettings(QSettings::UserScope)->clear();
        setInt(SettingsKeys::AppUsed, CallActions::ApplicationIndex);
        setText(SettingsKeys::AppPathSetting, "/opt/crm/bin/crm");
        setText(SettingsKeys::CmdLineSetting, "--number %CallerNumber%");
    }

    // What the delivered handler and slot do; a decision to launch runs the
    // start action, a prompt stores the action for accept().
    Decision deliver(const CallParams& event)
    {
        CallEventData data;
        if (!tracker.delivered(event, roles, &data))
            return Decision::Nothing;
        lastLeg = data.leg;
        return decide(data, false);
    }

    Decision establish(const CallParams& event)
    {
        CallEventData data;
        if (!tracker.established(event, roles, &data))
            return Decision::Nothing;
        lastLeg = data.leg;
        return decide(data, true);
    }

    // What the cleared handler and slot do.
    bool clear(const ClearedParams& event)
    {
        CallLeg leg;
        if (!tracker.cleared(event, &leg))
            return false;
        actions.handleCallEnd(leg);
        return true;
    }

    Decision decide(const CallEventData& data, bool answered)
    {
        CallActions::StartAction action;
        const Decision decision = actions.handleCallEvent(data, answered, &action);
        if (decision == Decision::Launch)
            actions.triggerStartAction(action);
        if (decision == Decision::Prompt)
            prompted = action;
        return decision;
    }

    QStringList onlyArguments()
    {
        EXPECT_EQ(launcher.launches.size(), 1);
        if (launcher.launches.size() != 1)
            return {};
        EXPECT_TRUE(launcher.launches[0].isProgram);
        return launcher.launches[0].arguments;
    }

    QString onlyUrl()
    {
        EXPECT_EQ(launcher.launches.size(), 1);
        if (launcher.launches.size() != 1)
            return {};
        EXPECT_FALSE(launcher.launches[0].isProgram);
        return launcher.launches[0].url.toString(QUrl::FullyEncoded);
    }

    QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0));
    std::vector<std::string> roles;
    RecordingLauncher launcher;
    CallLegTracker tracker;
    CallActions actions;
    CallLeg lastLeg;
    CallActions::StartAction prompted;
};

// ---- the decision ----------------------------------------------------------

enum class Event
{
    Delivered,
    AnsweredAfterRinging,
    AnsweredRingingMissed,
    AnsweredByVoiceMail
};

struct DecisionCase
{
    const char* name;
    bool onAnswer;
    bool prompt;
    bool ignoreInbound;
    bool ignoreOutbound;
    bool inbound;
    Event event;
    Decision expected;
};

class CallActionDecision : public CallActionsTest, public ::testing::WithParamInterface<DecisionCase>
{
};

TEST_P(CallActionDecision, FollowsTheSettings)
{
    const DecisionCase& c = GetParam();
    setBool(SettingsKeys::OnAnswer, c.onAnswer);
    setBool(SettingsKeys::Prompt, c.prompt);
    setBool(SettingsKeys::Inbound, c.ignoreInbound);
    setBool(SettingsKeys::Outbound, c.ignoreOutbound);

    CallParams call = c.inbound ? inboundCall("C1") : outboundCall("C1");
    if (c.event == Event::AnsweredByVoiceMail)
        call.targetDevice.displayName = "VM-Mailbox";
    Decision decision = Decision::Nothing;
    switch (c.event) {
    case Event::Delivered:
        decision = deliver(call);
        break;
    case Event::AnsweredAfterRinging:
        deliver(call);
        launcher.launches.clear();
        decision = establish(call);
        break;
    case Event::AnsweredRingingMissed:
    case Event::AnsweredByVoiceMail:
        decision = establish(call);
        break;
    }
    EXPECT_EQ(decision, c.expected);
    EXPECT_EQ(launcher.launches.size(), c.expected == Decision::Launch ? 1 : 0);
}

const DecisionCase decisionCases[] = {
    {"RingingInbound", false, false, false, false, true, Event::Delivered, Decision::Launch},
    {"RingingOutbound", false, false, false, false, false, Event::Delivered, Decision::Launch},
    {"RingingPrompts", false, true, false, false, true, Event::Delivered, Decision::Prompt},
    {"RingingInboundIgnored", false, false, true, false, true, Event::Delivered, Decision::Nothing},
    {"RingingOutboundStillRunsWhenOnlyInboundIgnored", false, false, true, false, false, Event::Delivered,
     Decision::Launch},
    {"RingingOutboundIgnored", false, false, false, true, false, Event::Delivered, Decision::Nothing},
    {"RingingInboundStillRunsWhenOnlyOutboundIgnored", false, false, false, true, true, Event::Delivered,
     Decision::Launch},
    {"RingingBothIgnored", false, true, true, true, true, Event::Delivered, Decision::Nothing},
    {"RingingModeAnswerAfterRinging", false, false, false, false, true, Event::AnsweredAfterRinging, Decision::Nothing},
    {"RingingModeAnswerWithoutRinging", false, false, false, false, true, Event::AnsweredRingingMissed,
     Decision::Launch},
    {"RingingModeAnswerWithoutRingingPrompts", false, true, false, false, false, Event::AnsweredRingingMissed,
     Decision::Prompt},
    {"RingingModeVoiceMailAnswerWithoutRinging", false, false, false, false, true, Event::AnsweredByVoiceMail,
     Decision::Launch},
    {"AnswerModeRinging", true, false, false, false, true, Event::Delivered, Decision::Nothing},
    {"AnswerModeAnswered", true, false, false, false, true, Event::AnsweredAfterRinging, Decision::Launch},
    {"AnswerModeAnsweredOutbound", true, false, false, false, false, Event::AnsweredAfterRinging, Decision::Launch},
    {"AnswerModeAnsweredPrompts", true, true, false, false, true, Event::AnsweredAfterRinging, Decision::Prompt},
    {"AnswerModeAnsweredWithoutRinging", true, false, false, false, true, Event::AnsweredRingingMissed,
     Decision::Launch},
    {"AnswerModeVoiceMail", true, false, false, false, false, Event::AnsweredByVoiceMail, Decision::Nothing},
    {"AnswerModeInboundIgnored", true, false, true, false, true, Event::AnsweredAfterRinging, Decision::Nothing},
    {"AnswerModeOutboundIgnored", true, true, false, true, false, Event::AnsweredAfterRinging, Decision::Nothing},
};

INSTANTIATE_TEST_SUITE_P(Settings, CallActionDecision, ::testing::ValuesIn(decisionCases),
                         [](const ::testing::TestParamInfo<DecisionCase>& param) { return param.param.name; });

TEST_F(CallActionsTest, CallerNumberFiltersCompareOnlyTheLength)
{
    setBool(SettingsKeys::CallerIdMatch, true);
    setText(SettingsKeys::CallerIdPattern, "XXXX");
    EXPECT_EQ(deliver(inboundCall("C1", "12ab")), Decision::Nothing);
    EXPECT_EQ(deliver(inboundCall("C2", "12345")), Decision::Launch);
    setText(SettingsKeys::CallerIdPattern, "0049XXXX");
    EXPECT_EQ(deliver(inboundCall("C3", "55512345")), Decision::Nothing);

    setBool(SettingsKeys::CallerIdMatch, false);
    setBool(SettingsKeys::CallerIdEmpty, true);
    EXPECT_EQ(deliver(inboundCall("C4", "")), Decision::Nothing);
    EXPECT_EQ(deliver(inboundCall("C5", "7")), Decision::Launch);
}

TEST_F(CallActionsTest, SilentMonitorCallsAndThirdPartyLegsRunNothing)
{
    AppLogRecorder log;
    EXPECT_EQ(deliver(inboundCall("C1", "monitor.server/17")), Decision::Nothing);
    EXPECT_TRUE(log.contains("Do nothing - silent monitor call"));
    const int timed = tracker.timedCallCount();

    setBool(SettingsKeys::EnabledEnd, true);
    const CallParams thirdParty = makeCall("C2", "555", "X", "777", "Y", "00001-01-00001-001", 128 | 16);
    EXPECT_EQ(deliver(thirdParty), Decision::Nothing);
    EXPECT_EQ(establish(thirdParty), Decision::Nothing);
    EXPECT_FALSE(clear(clearing("C2")));
    EXPECT_EQ(log.count("3 rd party call, ignore it"), 3u);
    EXPECT_TRUE(launcher.launches.isEmpty());
    EXPECT_EQ(tracker.timedCallCount(), timed);
}

TEST_F(CallActionsTest, PromptHandsTheActionToAcceptUnchanged)
{
    setBool(SettingsKeys::Prompt, true);
    setText(SettingsKeys::CmdLineSetting, "--id %GlobalCallId% --name %CallerName%");
    ASSERT_EQ(deliver(inboundCall("C1", "0301234567", "Eve")), Decision::Prompt);
    EXPECT_TRUE(launcher.launches.isEmpty()); // Ignore: nothing more happens

    EXPECT_EQ(CallActions::alertText(lastLeg.inbound, prompted.callerName, prompted.callerNumber),
              "You have inbound call from  Eve with number 0301234567.");
    // Accept: the pop-up hands back what it was built with.
    actions.triggerAction(prompted.globalCallId, prompted.callerNumber, prompted.callerName, prompted.calledNumber,
                          prompted.appIndex, prompted.appPath, prompted.cmdLine, prompted.cad);
    EXPECT_EQ(onlyArguments(), QStringList({"--id", "275951652865", "--name", "Eve"}));
    EXPECT_EQ(launcher.launches[0].program, "/opt/crm/bin/crm");
}

TEST_F(CallActionsTest, ThePopUpsAcceptRunsTheActionAndIgnoreDoesNot)
{
    setBool(SettingsKeys::Prompt, true);
    setText(SettingsKeys::CmdLineSetting, "--name %CallerName%");
    ASSERT_EQ(deliver(inboundCall("C1", "0301234567", "<img src=x> %2")), Decision::Prompt);

    const auto popUp = [&] {
        Orva::NotificationInfoPtr info(
            new Orva::OrvaNotificationInfoBase(
                "Tavo Notification", 0, Orva::OrvaNotificationInfoBase::LogoIcon,
                CallActions::alertText(lastLeg.inbound, prompted.callerName, prompted.callerNumber),
                "Tavo Notification"),
            false);
        auto window = std::make_unique<QtCallNotificationWindow>(
            info.get(), nullptr, prompted.globalCallId, prompted.callerNumber, prompted.callerName,
            prompted.calledNumber, prompted.appIndex, prompted.appPath, prompted.cmdLine, prompted.cad);
        QObject::connect(window.get(), &QtCallNotificationWindow::acceptTriggerSignal, &actions,
                         &CallActions::triggerAction);
        return window;
    };

    auto ignored = popUp();
    emit ignored->findChild<QLabel*>("ignoreLabel")->linkActivated("a");
    EXPECT_TRUE(launcher.launches.isEmpty());

    auto accepted = popUp();
    auto* text = accepted->findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), "You have inbound call from  <img src=x> %2 with number 0301234567.");
    emit accepted->findChild<QLabel*>("acceptLabel")->linkActivated("a");
    EXPECT_EQ(onlyArguments(), QStringList({"--name", "<img src=x> %2"}));
}

TEST_F(CallActionsTest, AlertTextFillsItsPartsInOnePass)
{
    EXPECT_EQ(CallActions::alertText(false, "", "0307654321"), "You have outbound call from  with number 0307654321.");
    EXPECT_EQ(CallActions::alertText(true, "%2 <b>x</b>", "%1"),
              "You have inbound call from  %2 <b>x</b> with number %1.");
    EXPECT_EQ(CallActions::alertText(true, "Eve", ""), "You have inbound call from  Eve .");
}

// ---- the data put into the command line ------------------------------------

struct HostileCase
{
    const char* name;
    std::string callerName;
    QStringList expectedArguments; // for "--name %CallerName% --tag "[%CallerName%]""
    QString expectedUrlTail;       // for "name=%CallerName%&n=%CallerNumber%"
};

class HostileCallData : public CallActionsTest, public ::testing::WithParamInterface<HostileCase>
{
protected:
    void SetUp() override
    {
        QtUtil::WriteEncryptedSetting(QSettings::UserScope, SettingsKeys::CrmPassword, "s3cret pw",
                                      SettingsKeys::PasswordCipherKey);
    }
};

TEST_P(HostileCallData, StaysInsideItsOwnArgument)
{
    setText(SettingsKeys::CmdLineSetting, "--name %CallerName% --tag \"[%CallerName%]\"");
    ASSERT_EQ(deliver(inboundCall("C1", "+4930123", GetParam().callerName)), Decision::Launch);
    EXPECT_EQ(onlyArguments(), GetParam().expectedArguments);
}

TEST_P(HostileCallData, IsPercentEncodedInTheUrl)
{
    setInt(SettingsKeys::AppUsed, 0);
    setText(SettingsKeys::AppPathSetting, "https://crm.example/call?");
    setText(SettingsKeys::CmdLineSetting, "name=%CallerName%&n=%CallerNumber%");
    ASSERT_EQ(deliver(inboundCall("C1", "+4930123", GetParam().callerName)), Decision::Launch);
    EXPECT_EQ(onlyUrl(), "https://crm.example/call?" + GetParam().expectedUrlTail);
}

const std::string longName(20000, 'w');

const HostileCase hostileCases[] = {
    {"Quotes",
     "x\" /script \"evil",
     {"--name", "x\" /script \"evil", "--tag", "[x\" /script \"evil]"},
     "name=x%22%20%2Fscript%20%22evil&n=%2B4930123"},
    {"Blanks",
     "  Eve  O'Hara ",
     {"--name", "  Eve  O'Hara ", "--tag", "[  Eve  O'Hara ]"},
     "name=%20%20Eve%20%20O%27Hara%20&n=%2B4930123"},
    {"Empty", "", {"--name", "", "--tag", "[]"}, "name=&n=%2B4930123"},
    {"PlaceholderNames",
     "%CrmPassword%%CallerNumber%",
     {"--name", "%CrmPassword%%CallerNumber%", "--tag", "[%CrmPassword%%CallerNumber%]"},
     "name=%25CrmPassword%25%25CallerNumber%25&n=%2B4930123"},
    {"QueryDelimiters",
     "a&b=c#top?x+y",
     {"--name", "a&b=c#top?x+y", "--tag", "[a&b=c#top?x+y]"},
     "name=a%26b%3Dc%23top%3Fx%2By&n=%2B4930123"},
    {"Html",
     "<a href='file:///etc'>x</a>",
     {"--name", "<a href='file:///etc'>x</a>", "--tag", "[<a href='file:///etc'>x</a>]"},
     "name=%3Ca%20href%3D%27file%3A%2F%2F%2Fetc%27%3Ex%3C%2Fa%3E&n=%2B4930123"},
    {"ShellAndNewline",
     "$(rm -rf ~);`id`\nnext",
     {"--name", "$(rm -rf ~);`id`\nnext", "--tag", "[$(rm -rf ~);`id`\nnext]"},
     "name=%24%28rm%20-rf%20~%29%3B%60id%60%0Anext&n=%2B4930123"},
    {"Utf8",
     "J\xc3\xbcrgen \xe6\x9d\x8e",
     {"--name", QString::fromUtf8("J\xc3\xbcrgen \xe6\x9d\x8e"), "--tag",
      QString::fromUtf8("[J\xc3\xbcrgen \xe6\x9d\x8e]")},
     "name=J%C3%BCrgen%20%E6%9D%8E&n=%2B4930123"},
    {"VeryLong",
     longName,
     {"--name", QString::fromStdString(longName), "--tag", "[" + QString::fromStdString(longName) + "]"},
     "name=" + QString::fromStdString(longName) + "&n=%2B4930123"},
};

INSTANTIATE_TEST_SUITE_P(Values, HostileCallData, ::testing::ValuesIn(hostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

TEST_F(CallActionsTest, EveryPlaceholderIsFilledAndThePasswordIsMaskedInTheLog)
{
    QtUtil::WriteEncryptedSetting(QSettings::UserScope, SettingsKeys::CrmPassword, "s3cret pw",
                                  SettingsKeys::PasswordCipherKey);
    setText(SettingsKeys::CrmLogin, "agent %CrmPassword%");
    setText(SettingsKeys::CmdLineSetting, "-g %GlobalCallId% -c %CallerNumber% -n \"%CallerName%\" -d "
                                          "%CalledNumber% -u %CrmUsername% -p %CrmPassword% %Unknown% 100%");
    AppLogRecorder log;
    ASSERT_EQ(deliver(inboundCall("C1", "0301234567", "Eve Smith")), Decision::Launch);
    EXPECT_EQ(onlyArguments(), QStringList({"-g", "275951652865", "-c", "0301234567", "-n", "Eve Smith", "-d", "201",
                                            "-u", "agent %CrmPassword%", "-p", "s3cret pw", "%Unknown%", "100%"}));

    const QStringList expected = {"app=/opt/crm/bin/crm, exec=-g 275951652865 -c 0301234567 -n \"Eve Smith\" -d 201 "
                                  "-u \"agent %CrmPassword%\" -p ******** %Unknown% 100%"};
    EXPECT_TRUE(log.contains(expected[0].toStdString()));
    for (const std::string& message : log.messages())
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
}

TEST_F(CallActionsTest, TheUrlTemplateKeepsItsOwnCharacters)
{
    setInt(SettingsKeys::AppUsed, 0);
    setText(SettingsKeys::AppPathSetting, "http://crm.example/q?");
    setText(SettingsKeys::CmdLineSetting, "num=%CallerNumber%&id=%GlobalCallId%&who=%CallerName%#frag");
    ASSERT_EQ(deliver(inboundCall("C1", "0301234567", "Eve")), Decision::Launch);
    EXPECT_EQ(onlyUrl(), "http://crm.example/q?num=0301234567&id=275951652865&who=Eve#frag");
}

TEST_F(CallActionsTest, LastDigitsCutBothNumbers)
{
    setText(SettingsKeys::CmdLineSetting, "%CallerNumber% %CalledNumber%");
    setBool(SettingsKeys::EnabledLD, true);
    setInt(SettingsKeys::LastDigits, 4);
    actions.triggerAction("1", "0301234567", "Eve", "49201", 1, "/opt/crm/bin/crm", "%CallerNumber% %CalledNumber%",
                          {});
    setInt(SettingsKeys::LastDigits, 0);
    actions.triggerAction("1", "0301234567", "Eve", "49201", 1, "/opt/crm/bin/crm", "[%CallerNumber%] [%CalledNumber%]",
                          {});
    setInt(SettingsKeys::LastDigits, 15);
    actions.triggerAction("1", "0301234567", "Eve", "49201", 1, "/opt/crm/bin/crm", "%CallerNumber% %CalledNumber%",
                          {});
    setInt(SettingsKeys::LastDigits, -3);
    actions.triggerAction("1", "0301234567", "Eve", "49201", 1, "/opt/crm/bin/crm", "%CallerNumber%", {});

    ASSERT_EQ(launcher.launches.size(), 4);
    EXPECT_EQ(launcher.launches[0].arguments, QStringList({"4567", "9201"}));
    EXPECT_EQ(launcher.launches[1].arguments, QStringList({"[]", "[]"}));
    EXPECT_EQ(launcher.launches[2].arguments, QStringList({"0301234567", "49201"}));
    EXPECT_EQ(launcher.launches[3].arguments, QStringList({"0301234567"}));
}

// ---- call-attached data -----------------------------------------------------

TEST_F(CallActionsTest, CadFieldsFollowTheirActionBits)
{
    setText(SettingsKeys::CadData, "Name=Account:Type=1:Value=none:Action=5;"
                                   "Name=Queue:Type=0:Value=q0:Action=3;"
                                   "Name=Skill:Type=0:Value=sk:Action=0;"
                                   "Name=Account:Type=1:Value=second:Action=7;");
    const QString line = "a=%CAD_Account% q=%CAD_Queue% s=%CAD_Skill% x=%CAD_Other%";
    const struct
    {
        CadVelkCollection cad;
        QStringList expected;
    } cases[] = {
        {{{"Account", "String", "A-17"}, {"Queue", "Int", "q9"}, {"Skill", "Int", "s"}},
         {"a=A-17", "q=q9", "s=", "x=%CAD_Other%"}},
        {{{"Account", "String", ""}, {"Queue", "Int", ""}}, {"a=", "q=q0", "s=", "x=%CAD_Other%"}},
        {{}, {"a=none", "q=", "s=", "x=%CAD_Other%"}},
        // Call data naming a placeholder stays literal; quotes stay inside.
        {{{"Account", "String", "%CrmPassword% \"x y\""}, {"Account", "String", "later"}},
         {"a=%CrmPassword% \"x y\"", "q=", "s=", "x=%CAD_Other%"}},
    };
    for (const auto& c : cases) {
        launcher.launches.clear();
        actions.triggerAction("1", "0301234567", "Eve", "201", 1, "/opt/crm/bin/crm", line, c.cad);
        EXPECT_EQ(onlyArguments(), c.expected);
    }
}

// ---- the end action ----------------------------------------------------------

TEST_F(CallActionsTest, EndActionGetsTheCallIdAndDurationOfItsOwnLeg)
{
    setBool(SettingsKeys::EnabledEnd, true);
    setInt(SettingsKeys::AppUsedEnd, 0);
    setText(SettingsKeys::AppPathEndSetting, "https://crm.example/end?");
    setText(SettingsKeys::CmdLineEndSetting, "id=%CallId%&d=%CallDuration%");

    // Call waiting: A rings, B rings while A is talking, A ends, then B.
    deliver(inboundCall("A%CallDuration%&x", "111"));
    clock = clock.addSecs(5);
    deliver(inboundCall("B", "222"));
    establish(inboundCall("A%CallDuration%&x", "111"));
    clock = clock.addSecs(25);
    launcher.launches.clear();
    EXPECT_TRUE(clear(clearing("A%CallDuration%&x")));
    EXPECT_EQ(onlyUrl(), "https://crm.example/end?id=A%25CallDuration%25%26x&d=30");

    clock = clock.addSecs(35);
    launcher.launches.clear();
    EXPECT_TRUE(clear(clearing("B")));
    EXPECT_EQ(onlyUrl(), "https://crm.example/end?id=B&d=60");
    EXPECT_EQ(tracker.activeLegCount(), 0);
    EXPECT_EQ(tracker.timedCallCount(), 0);
}

TEST_F(CallActionsTest, EndActionKeepsAHostileCallIdInOneArgument)
{
    actions.triggerEndAction("a b\" %CallDuration% $(id)", 5, 1, "/opt/crm/bin/end",
                             "--id %CallId% --d %CallDuration% \"[%CallId%]\"");
    EXPECT_EQ(onlyArguments(),
              QStringList({"--id", "a b\" %CallDuration% $(id)", "--d", "5", "[a b\" %CallDuration% $(id)]"}));
}

TEST_F(CallActionsTest, EndActionRules)
{
    setText(SettingsKeys::AppPathEndSetting, "/opt/crm/bin/end");
    setText(SettingsKeys::CmdLineEndSetting, "%CallId% %CallDuration%");
    setInt(SettingsKeys::AppUsedEnd, 1);
    setBool(SettingsKeys::OnAnswer, true); // no start actions on ringing
    AppLogRecorder log;

    // Switched off: nothing, and the next call is timed from its own start.
    deliver(inboundCall("C1"));
    clock = clock.addSecs(100);
    clear(clearing("C1"));
    EXPECT_TRUE(launcher.launches.isEmpty());

    setBool(SettingsKeys::EnabledEnd, true);
    deliver(inboundCall("C2"));
    clock = clock.addSecs(7);
    launcher.launches.clear();
    clear(clearing("C2"));
    EXPECT_EQ(onlyArguments(), QStringList({"C2", "7"}));

    // "Inbound" stops the end action of inbound calls, "Outbound" does not.
    setBool(SettingsKeys::Inbound, true);
    setBool(SettingsKeys::Outbound, true);
    deliver(inboundCall("C3"));
    deliver(outboundCall("C4"));
    clock = clock.addSecs(3);
    launcher.launches.clear();
    clear(clearing("C3"));
    EXPECT_TRUE(launcher.launches.isEmpty());
    EXPECT_TRUE(log.contains("Do nothing because call is inbound and it's disabled in settings."));
    clear(clearing("C4"));
    EXPECT_EQ(onlyArguments(), QStringList({"C4", "3"}));

    // The wall clock set back during a call: no negative duration.
    setBool(SettingsKeys::Inbound, false);
    deliver(inboundCall("C8"));
    clock = clock.addSecs(-3600);
    launcher.launches.clear();
    clear(clearing("C8"));
    EXPECT_EQ(onlyArguments(), QStringList({"C8", "0"}));
    setBool(SettingsKeys::Inbound, true);

    // No ringing seen: no start, no end action.
    launcher.launches.clear();
    establish(inboundCall("C5"));
    setBool(SettingsKeys::Inbound, false);
    clear(clearing("C5"));
    EXPECT_TRUE(launcher.launches.isEmpty());
    EXPECT_TRUE(log.contains("Do nothing because startCall is empty, so it might be that Delivered missed"));

    // The filter looks at the remote number: the called party of an
    // outbound call.
    setBool(SettingsKeys::Outbound, false);
    setBool(SettingsKeys::CallerIdMatch, true);
    setText(SettingsKeys::CallerIdPattern, "XXXX");
    deliver(outboundCall("C6", "5555"));
    deliver(inboundCall("C7", "55555"));
    launcher.launches.clear();
    clear(clearing("C6"));
    clear(clearing("C7"));
    EXPECT_EQ(onlyArguments(), QStringList({"C7", "0"}));
}

// The start and end actions that calls run by themselves share one bound of
// 6 at once; what the user accepts on the pop-up is not counted.
TEST_F(CallActionsTest, ABurstsStartAndEndActionsShareTheRateBoundAndAcceptIsNotCounted)
{
    setBool(SettingsKeys::EnabledEnd, true);
    setText(SettingsKeys::AppPathEndSetting, "/opt/crm/bin/end");
    setInt(SettingsKeys::AppUsedEnd, 1);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(deliver(inboundCall("B" + std::to_string(i))), Decision::Launch);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(clear(clearing("B" + std::to_string(i))));
    ASSERT_EQ(launcher.launches.size(), 6);
    EXPECT_EQ(launcher.launches[3].program, "/opt/crm/bin/crm");
    EXPECT_EQ(launcher.launches[5].program, "/opt/crm/bin/end");

    setBool(SettingsKeys::Prompt, true);
    ASSERT_EQ(deliver(inboundCall("B9")), Decision::Prompt);
    actions.triggerAction(prompted.globalCallId, prompted.callerNumber, prompted.callerName, prompted.calledNumber,
                          prompted.appIndex, prompted.appPath, prompted.cmdLine, prompted.cad);
    EXPECT_EQ(launcher.launches.size(), 7);
}

TEST_F(CallActionsTest, AClearingAfterALostConnectionStillGetsItsDuration)
{
    setBool(SettingsKeys::EnabledEnd, true);
    setText(SettingsKeys::AppPathEndSetting, "/opt/crm/bin/end");
    setText(SettingsKeys::CmdLineEndSetting, "%CallId% %CallDuration%");
    setInt(SettingsKeys::AppUsedEnd, 1);
    AppLogRecorder log;

    deliver(inboundCall("C1"));
    clock = clock.addSecs(40);
    tracker.connectionLost();
    EXPECT_EQ(tracker.activeLegCount(), 0);
    // After the reconnect the server repeats the call: the start stays.
    launcher.launches.clear();
    EXPECT_EQ(deliver(inboundCall("C1")), Decision::Launch);
    clock = clock.addSecs(20);
    tracker.connectionLost();
    launcher.launches.clear();
    EXPECT_TRUE(clear(clearing("C1")));
    EXPECT_TRUE(log.contains("QtUiThread::clearedAsync; Unexpected line, callId=C1, deviceId=201"));
    EXPECT_EQ(onlyArguments(), QStringList({"C1", "60"}));
}

// A launch may hang (a program on a mount that does not answer, a desktop's
// handler of a page): while it runs, the exit's deadline line names it.
TEST_F(CallActionsTest, ALaunchIsMarkedForTheExitsDeadlineWhileItRuns)
{
    class MarksAtLaunch : public RecordingLauncher
    {
    public:
        Result startProgram(const QString& program, const QStringList& arguments) override
        {
            held.push_back(platform::UnboundedWait::held());
            return RecordingLauncher::startProgram(program, arguments);
        }
        Result openUrl(const QUrl& url) override
        {
            held.push_back(platform::UnboundedWait::held());
            return RecordingLauncher::openUrl(url);
        }
        std::vector<std::string> held;
    };
    MarksAtLaunch marking;
    CallActions marked(
        &marking, [this] { return clock; }, nullptr, stoppedRateClock());
    for (const int appIndex : {CallActions::ApplicationIndex, 0})
        marked.triggerAction("G1", "+4930123", "A", "201", appIndex, "/opt/crm/bin/crm", "%CallerNumber%", {});
    EXPECT_EQ(marking.held, std::vector<std::string>(2, "the GUI thread, inside a call action's launch"));
    EXPECT_EQ(platform::UnboundedWait::held(), "");
}

TEST_F(CallActionsTest, AFailedLaunchIsReportedAndLogged)
{
    QSignalSpy failures(&actions, &CallActions::launchFailed);
    using Result = platform::Launcher::Result;
    const struct
    {
        Result result;
        const char* text;
    } cases[] = {
        {Result::FileNotFound, "The specified file was not found."},
        {Result::AccessDenied, "The operating system denied access to the specified file."},
        {Result::NotAProgram, "The .exe file is invalid (non-Win32 .exe or error in .exe image)."},
        {Result::FileBusy, "A sharing violation occurred."},
        {Result::ArgumentsTooLong, "There was not enough memory to complete the operation."},
        {Result::OutOfMemory, "There was not enough memory to complete the operation."},
        {Result::OutOfResources, "The operating system is out of memory or resources."},
        {Result::NoHandler, "There is no application associated with the given file name extension. This error "
                            "will also be returned if you attempt to print a file that is not printable."},
        {Result::Failed, "Unresolved error."},
    };
    for (const auto& c : cases) {
        AppLogRecorder log;
        launcher.result = c.result;
        actions.triggerAction("1", "2", "3", "4", 1, "/nowhere", "--id %GlobalCallId%", {});
        actions.triggerEndAction("C7", 2, 0, "https://x/", "end?id=%CallId%");
        // A launcher that knows no reason: the pop-up's text stands in.
        const std::string error = std::string("CallActions::launch; error=") + c.text;
        EXPECT_EQ(log.count(error + ", could not start app=/nowhere, exec=--id 1"), 1u) << c.text;
        EXPECT_EQ(log.count(error + ", could not open url=https://x/end?id=C7"), 1u) << c.text;
    }
    AppLogRecorder log;
    launcher.result = Result::Started;
    actions.triggerAction("1", "2", "3", "4", 1, "/opt/crm/bin/crm", "", {});
    actions.triggerEndAction("C7", 2, 0, "https://x/", "");
    EXPECT_FALSE(log.contains("CallActions::launch; error=")) << "a launch that started is not a failure";

    const int failed = 2 * static_cast<int>(std::size(cases));
    ASSERT_EQ(failures.count(), failed);
    for (int i = 0; i < failed; ++i)
        EXPECT_EQ(failures[i][0].toString(), cases[i / 2].text);
    EXPECT_EQ(CallActions::shellExecuteErrorText(3), "The specified file was not found.");
    EXPECT_EQ(CallActions::shellExecuteErrorText(33), "Unresolved error.");
}

// The real launcher on real files: why a launch failed reaches the pop-up as
// the closest text of the table and the log in the system's own words, ahead
// of the command line, which is cut on its own so that megabytes of call data
// never push the reason out; a program file is never handed to the desktop's
// opener.
TEST_F(CallActionsTest, AFailedLaunchTellsWhyInThePopUpAndTheLog)
{
    // The real launcher, keeping what its last launch gave.
    class ObservedLauncher : public platform::Launcher
    {
    public:
        Result startProgram(const QString& program, const QStringList& arguments) override
        {
            return last = Launcher::startProgram(program, arguments);
        }
        Result openUrl(const QUrl& url) override { return last = Launcher::openUrl(url); }
        Result last = Result::Failed;
    } system;
    CallActions real(&system, [this] { return clock; });
    QSignalSpy failures(&real, &CallActions::launchFailed);
    UrlCatcher opener;
    QDesktopServices::setUrlHandler("file", &opener, "open");

    QTemporaryDir dir;
    const auto writeFile = [&](const QString& name, const QByteArray& content, QFileDevice::Permissions permissions) {
        return filemodes::writeFile(dir.filePath(name), content, permissions);
    };
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString crm = writeFile("crm.sh", "#!/bin/sh\n", owner | QFileDevice::ExeOwner);
    const QString noExecuteBit = writeFile("crm-no-x.sh", "#!/bin/sh\n", owner);
    const QString notAProgram = writeFile("notes.txt", "call back at 5\n", owner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QDir(dir.path()).mkdir("crm.d"));
    const QString missing = dir.filePath("missing");
    // One argument past the kernel's bound for a single string (128 KiB).
    const QString huge(3 * 1024 * 1024, 'N');
    const QString notFound = "The specified file was not found.";
    const QString notAnExe = "The .exe file is invalid (non-Win32 .exe or error in .exe image).";
    const QString noHandler = "There is no application associated with the given file name extension. This error "
                              "will also be returned if you attempt to print a file that is not printable.";
    const auto start = [&](const QString& program, const QString& callerName) {
        return [&real, program, callerName] {
            real.triggerAction("1", "0301234567", callerName, "201", 1, program, "-n %CallerName%", {});
        };
    };
    const auto failedStart = [](const QString& reason, const QString& program, const char* arguments) {
        return ("CallActions::launch; error=" + reason + ", could not start app=" + program + ", exec=-n " + arguments)
            .toStdString();
    };
    using Result = platform::Launcher::Result;
    const struct
    {
        const char* name;
        std::function<void()> launch;
        Result result;
        QString popUp;      // none after a start
        std::string record; // whole, or its start up to the command line's cut
        bool cut;
    } cases[] = {
        {"missing program", start(missing, "Eve"), Result::FileNotFound, notFound,
         failedStart("No such file or directory", missing, "Eve"), false},
        {"no execute bit", start(noExecuteBit, "Eve"), Result::AccessDenied,
         "The operating system denied access to the specified file.",
         failedStart("Permission denied", noExecuteBit, "Eve"), false},
        {"a folder", start(dir.filePath("crm.d"), "Eve"), Result::NotAProgram, notAnExe,
         failedStart("Is a directory", dir.filePath("crm.d"), "Eve"), false},
        {"not a program", start(notAProgram, "Eve"), Result::NotAProgram, notAnExe,
         failedStart("Exec format error", notAProgram, "Eve"), false},
        {"argument list too long", start(crm, huge), Result::ArgumentsTooLong,
         "There was not enough memory to complete the operation.", failedStart("Argument list too long", crm, "NNNN"),
         true},
        {"missing program, a long command line", start(missing, huge), Result::FileNotFound, notFound,
         failedStart("No such file or directory", missing, "NNNN"), true},
        {"missing page, end action",
         [&] { real.triggerEndAction(huge, 5, 0, "file:///no/such/page.html?id=", "%CallId%&d=%CallDuration%"); },
         Result::FileNotFound, notFound,
         "CallActions::launch; error=No such file or directory, could not open url=file:///no/such/page.html?id=NNNN",
         true},
        {"no handler for the address",
         [&] {
             real.triggerAction("1", "0301234567", "Eve", "201", 0, "https://crm.example/call?", "n=%CallerName%", {});
         },
         Result::NoHandler, noHandler,
         "CallActions::launch; error=" + noHandler.toStdString() +
             ", could not open url=https://crm.example/call?n=Eve",
         false},
        {"a program that starts", start("/bin/true", "Eve"), Result::Started, "", "", false},
    };
    // No desktop handler anywhere: Qt finds none on an empty PATH.
    const QByteArray path = qgetenv("PATH");
    const QTemporaryDir emptyFolder;
    qputenv("PATH", emptyFolder.path().toLocal8Bit());
    for (const char* variable : {"BROWSER", "DEFAULT_BROWSER"})
        qunsetenv(variable);
    for (const auto& c : cases) {
        failures.clear();
        AppLogRecorder log;
        c.launch();
        EXPECT_EQ(system.last, c.result) << c.name;
        const std::vector<std::string> messages = log.messages();
        const auto failure = std::find_if(messages.begin(), messages.end(), [](const std::string& message) {
            return message.rfind("CallActions::launch; ", 0) == 0;
        });
        if (c.popUp.isEmpty()) {
            EXPECT_EQ(failures.count(), 0) << c.name;
            EXPECT_EQ(failure, messages.end()) << c.name;
            continue;
        }
        ASSERT_EQ(failures.count(), 1) << c.name;
        EXPECT_EQ(failures[0][0].toString(), c.popUp) << c.name;
        ASSERT_NE(failure, messages.end()) << c.name;
        if (!c.cut) {
            EXPECT_EQ(*failure, c.record) << c.name;
            continue;
        }
        EXPECT_EQ(failure->substr(0, c.record.size()), c.record) << c.name;
        EXPECT_LE(failure->size(), LogRecordText::MaxBytes) << c.name;
        EXPECT_EQ(failure->substr(failure->size() - std::string(" bytes cut]").size()), " bytes cut]") << c.name;
    }
    qputenv("PATH", path);
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(opener.urls.isEmpty());
}

TEST_F(CallActionsTest, AFailedLaunchLogsNoPassword)
{
    QtUtil::WriteEncryptedSetting(QSettings::UserScope, SettingsKeys::CrmPassword, "s3cret",
                                  SettingsKeys::PasswordCipherKey);
    launcher.result = platform::Launcher::Result::FileNotFound;
    AppLogRecorder log;
    actions.triggerAction("1", "0301234567", "Eve", "201", 1, "/opt/crm/bin/crm", "-n %CallerNumber% -p %CrmPassword%",
                          {});
    actions.triggerAction("1", "0301234567", "Eve", "201", 0, "https://agent:hunter2@crm.example/q?",
                          "n=%CallerNumber%&pw=%CrmPassword%", {});
    actions.triggerEndAction("C7", 2, 0, "ftp://agent:hunter2@crm.example/end?", "id=%CallId%");

    EXPECT_TRUE(log.contains("CallActions::launch; error=The specified file was not found., could not start "
                             "app=/opt/crm/bin/crm, exec=-n 0301234567 -p ********"));
    EXPECT_TRUE(log.contains("CallActions::launch; error=The specified file was not found., could not open "
                             "url=https://agent:********@crm.example/q?n=0301234567&pw=********"));
    EXPECT_TRUE(log.contains("CallActions::launch; error=The specified file was not found., could not open "
                             "url=ftp://agent:********@crm.example/end?id=C7"));
    for (const std::string& message : log.messages()) {
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
        EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
    }

    const struct
    {
        const char* text;
        const char* masked;
    } addresses[] = {
        {"https://crm.example/q?a=b:c@d", "https://crm.example/q?a=b:c@d"},
        {"https://agent@crm.example/", "https://agent@crm.example/"},
        {"https://agent:@crm.example/", "https://agent:********@crm.example/"},
        {"mailto:agent:pw@crm.example", "mailto:agent:pw@crm.example"},
        {"/opt/crm:x@y", "/opt/crm:x@y"},
    };
    for (const auto& a : addresses)
        EXPECT_EQ(CallActions::maskUrlPassword(a.text), a.masked) << a.text;
}

// A caller name far past the record bound: the launch gets it whole, and its
// log record is cut only after the password in it was masked, so the cut may
// fall inside the stars but never shows a byte of the password.
TEST_F(CallActionsTest, ALaunchRecordIsCutAfterThePasswordWasMasked)
{
    QtUtil::WriteEncryptedSetting(QSettings::UserScope, SettingsKeys::CrmPassword, "s3cret",
                                  SettingsKeys::PasswordCipherKey);
    const size_t bound = 64 * 1024;
    const std::string prefix = "app=/opt/crm/bin/crm, exec=-n ";
    // The stars of the password's mask straddle the bound.
    const std::string name(bound - 4 - prefix.size() - std::string(" -p ").size(), 'N');
    const std::string record = prefix + name + " -p ******** -c 0301234567";
    ASSERT_EQ(record.substr(bound - 4, 8), "********");

    AppLogRecorder log;
    actions.triggerAction("1", "0301234567", QString::fromStdString(name), "201", 1, "/opt/crm/bin/crm",
                          "-n %CallerName% -p %CrmPassword% -c %CallerNumber%", {});
    EXPECT_EQ(onlyArguments(), QStringList({"-n", QString::fromStdString(name), "-p", "s3cret", "-c", "0301234567"}));
    const std::vector<std::string> messages = log.messages();
    const auto launch = std::find_if(messages.begin(), messages.end(),
                                     [](const std::string& message) { return message.rfind("app=", 0) == 0; });
    ASSERT_NE(launch, messages.end());
    EXPECT_TRUE(*launch ==
                record.substr(0, bound) + "\xe2\x80\xa6 [" + std::to_string(record.size() - bound) + " bytes cut]")
        << launch->size() << " bytes, ending in \""
        << launch->substr(launch->size() - std::min<size_t>(60, launch->size())) << "\"";
    for (const std::string& message : messages)
        EXPECT_EQ(message.find("s3cret"), std::string::npos);
}

} // namespace
