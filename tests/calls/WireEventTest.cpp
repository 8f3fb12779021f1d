/*
 * Runs one call through the real classes, from XML fixture to launch request. Settings are written
 * first, then a delivered event is parsed, tracked and turned into a URL launch, and a cleared
 * event for the call is turned into a program launch with arguments. The tracker and the actions
 * read one local clock, so the test decides how long the call lasts. RecordingLauncher collects
 * both launches in order, and the checks read them by index.
 */
#include "CallTestSupport.h"
#include "support/FixtureFile.h"
#include "support/RecordingLauncher.h"

#include "app/core/CallActions.h"
#include "app/core/CallLegTracker.h"
#include "protocol/events/ConnectionClearedEvent.h"
#include "protocol/events/DeliveredEvent.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <gtest/gtest.h>

namespace {

// A delivered and a cleared event as the server sends them, from the parser
// through the tracker to the launcher.
TEST(WireEvent, ServerEventsReachTheLauncherWithTheirDataEncoded)
{
    // Values left in the user scope by an earlier run would otherwise mix with the ones written
    // here.
    QtUtil::CreateSettings(QSettings::UserScope)->clear();
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::AppPathSetting, "https://crm.example/pop?");
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::CmdLineSetting,
                         "gid=%GlobalCallId%&from=%CallerNumber%&name=%CallerName%&to=%CalledNumber%"
                         "&customer=%CAD_Customer%&ticket=%CAD_Ticket%");
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::CadData,
                         "Name=Customer:Type=1:Value=none:Action=1;Name=Ticket:Type=0:Value=0:Action=5;");
    QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::EnabledEnd, true);
    QtUtil::WriteIntSetting(QSettings::UserScope, SettingsKeys::AppUsedEnd, 1);
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::AppPathEndSetting, "/opt/crm/bin/end");
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::CmdLineEndSetting,
                         "--call %CallId% --secs %CallDuration%");

    QDateTime clock(QDate(2026, 3, 2), QTime(9, 0, 0));
    // Both lambdas capture clock by reference, so changing the variable later moves the time for
    // the tracker and the actions together.
    CallLegTracker tracker([&] { return clock; });
    RecordingLauncher launcher;
    CallActions actions(&launcher, [&] { return clock; });

    DeliveredEvent delivered;
    ASSERT_TRUE(delivered.parse(fixtureFile("events/DeliveredEvent.xml")));
    CallEventData data;
    ASSERT_TRUE(tracker.delivered(delivered.params(), {}, &data));
    CallActions::StartAction action;
    ASSERT_EQ(actions.handleCallEvent(data, false, &action), CallActions::StartDecision::Launch);
    actions.triggerStartAction(action);
    ASSERT_EQ(launcher.launches.size(), 1);
    // Compared fully encoded because the values hold characters with a meaning in a query: the &
    // in the customer's name must arrive as %26, or it would start a new parameter, and the
    // leading + of the number as %2B.
    EXPECT_EQ(launcher.launches[0].url.toString(QUrl::FullyEncoded),
              "https://crm.example/pop?gid=0A1B2C3D-0000&from=%2B4930123456"
              "&name=J%C3%BCrgen%20M%C3%BCller%20%F0%9F%98%80&to=201&customer=Acme%20%26%20S%C3%B6hne&ticket=981");

    // This step is the whole call duration: 95 seconds here become "--secs", "95" below.
    clock = clock.addSecs(95);
    ConnectionClearedEvent cleared;
    ASSERT_TRUE(cleared.parse(fixtureFile("events/ConnectionClearedEvent.xml")));
    CallLeg leg;
    ASSERT_TRUE(tracker.cleared(cleared.params(), &leg));
    actions.handleCallEnd(leg);
    // The count includes the start launch, so the end launch is at index 1.
    ASSERT_EQ(launcher.launches.size(), 2);
    EXPECT_EQ(launcher.launches[1].program, "/opt/crm/bin/end");
    EXPECT_EQ(launcher.launches[1].arguments, QStringList({"--call", "4711", "--secs", "95"}));
}

} // namespace
