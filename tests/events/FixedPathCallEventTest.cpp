/*
 * Feeds XML to the call events that read their values from fixed element paths and checks the
 * records they deliver. The parsed() helper builds an event, compares parse()'s verdict with the
 * expected one and returns the record, so refused events can be inspected too. The cases separate
 * three outcomes: complete events are accepted, well-formed ones without a required element are
 * refused, and text that is no XML is accepted with the defaults.
 */
#include "CompactXml.h"
#include "protocol/events/ConnectionClearedEvent.h"
#include "protocol/events/DivertedEvent.h"
#include "protocol/events/FailedEvent.h"
#include "protocol/events/HoldEvent.h"
#include "protocol/events/NetworkReachedEvent.h"
#include "protocol/events/OriginatedEvent.h"
#include "protocol/events/ParkedEvent.h"
#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/events/RecordingEvent.h"
#include "protocol/events/RetrievedEvent.h"
#include "protocol/events/ServiceInitiatedEvent.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

namespace {

// The record is returned by value because the event ends with this call. A wrong verdict is a
// non-fatal failure that prints the XML, and the caller's checks still run.
template <typename Event> typename Event::Params parsed(const std::string& xml, bool expectAccepted = true)
{
    Event event;
    EXPECT_EQ(event.parse(xml), expectAccepted) << xml;
    return event.params();
}

class FixedPathCallEventTest : public testing::Test
{
protected:
    // Captures protocol log lines for the length of a test. The recording test reads them, to see
    // that a missing element is reported.
    ProtocolLogCapture log;
};

} // namespace

TEST_F(FixedPathCallEventTest, ClearedFromFixtureCompactAndPretty)
{
    const std::string pretty = fixtureFile("events/ConnectionClearedEvent.xml");
    // The indented and the compact form must give the same record, so whitespace between elements
    // may not reach a value or hide an element.
    for (const std::string& xml : {pretty, compactXml(pretty)}) {
        const ClearedParams p = parsed<ConnectionClearedEvent>(xml);
        EXPECT_EQ(p.monitorCrossRefID, "17");
        EXPECT_EQ(p.callID, "4711");
        EXPECT_EQ(p.deviceID, "dyn-201");
        EXPECT_EQ(p.releasingDevice, "+4930123456");
        EXPECT_EQ(p.cause, "normalClearing");
        EXPECT_EQ(p.state, CS_DISCONNECTED);
        // Direction is 0 for this event, the value it has when no direction is set.
        EXPECT_EQ(p.direction, 0);
    }
}

TEST_F(FixedPathCallEventTest, TextThatIsNoXmlDeliversDefaultsButAnEmptyMonitorIsRefused)
{
    // Unparsable text skips the check for a monitor, so it is accepted although the record stays
    // empty. The state already holds the event's own value, here disconnected, because it doesn't
    // come from the XML.
    ClearedParams p = parsed<ConnectionClearedEvent>("not xml at all");
    EXPECT_EQ(p.callID, "");
    EXPECT_EQ(p.state, CS_DISCONNECTED);
    // A start tag cut off in the middle is not well-formed and therefore counts as no XML, not as
    // a FailedEvent without a monitor.
    EXPECT_EQ(parsed<FailedEvent>("<FailedEvent").state, CS_FAILED);

    // The other elements are still read when the monitor is missing.
    p = parsed<ConnectionClearedEvent>(
        "<ConnectionClearedEvent><droppedConnection><callID>3</callID></droppedConnection></ConnectionClearedEvent>",
        false);
    // The call ID is filled in although parse() returned false: a refusal doesn't clear the record
    // or stop the reading, so callers have to look at the return value.
    EXPECT_EQ(p.callID, "3");

    // Fixed paths: the namespace or another root name reads nothing.
    parsed<ConnectionClearedEvent>("<ConnectionClearedEvent xmlns=\"urn:x\"><monitorCrossRefID>1</monitorCrossRefID>"
                                   "</ConnectionClearedEvent>",
                                   false);
    // Unlike broken text, this parses. The paths then find nothing, the monitor stays empty and
    // the event is refused.
    parsed<ConnectionClearedEvent>("<Cleared><monitorCrossRefID>1</monitorCrossRefID></Cleared>", false);
}

TEST_F(FixedPathCallEventTest, EachEventReadsItsOwnElements)
{
    // The connection element has another name in each event, failedConnection here, but callID and
    // deviceID inside it go to the same record fields. The XML says Connected on purpose, to show
    // that the state is fixed by the event type.
    const FailedParams failed = parsed<FailedEvent>(
        "<FailedEvent><monitorCrossRefID>1</monitorCrossRefID><failedConnection><callID>c</callID>"
        "<deviceID>d</deviceID></failedConnection><callingDevice><deviceIdentifier>201</deviceIdentifier>"
        "</callingDevice><calledDevice><deviceIdentifier>999</deviceIdentifier></calledDevice>"
        "<cause>busy</cause><state>Connected</state></FailedEvent>");
    EXPECT_EQ(failed.callID, "c");
    EXPECT_EQ(failed.deviceID, "d");
    EXPECT_EQ(failed.callingDevice, "201");
    EXPECT_EQ(failed.calledDevice, "999");
    EXPECT_EQ(failed.cause, "busy");
    EXPECT_EQ(failed.state, CS_FAILED); // not read from the event

    // Has no device ID in its connection and no cause, yet it is accepted: of the elements read
    // here, a missing monitor is what leads to refusal.
    const NetworkReachedParams reached = parsed<NetworkReachedEvent>(
        "<NetworkReachedEvent><monitorCrossRefID>1</monitorCrossRefID><outboundConnection><callID>c</callID>"
        "</outboundConnection><networkInterfaceUsed><deviceIdentifier>trunk</deviceIdentifier>"
        "</networkInterfaceUsed><calledDevice><deviceIdentifier>0049</deviceIdentifier></calledDevice>"
        "</NetworkReachedEvent>");
    EXPECT_EQ(reached.callID, "c");
    EXPECT_EQ(reached.networkInterfaceUsed, "trunk");
    EXPECT_EQ(reached.calledDevice, "0049");

    const OriginatedParams originated = parsed<OriginatedEvent>(
        "<OriginatedEvent><monitorCrossRefID>1</monitorCrossRefID><originatedConnection><callID>c</callID>"
        "<deviceID>201</deviceID></originatedConnection><callingDevice><deviceIdentifier>201</deviceIdentifier>"
        "</callingDevice><calledDevice><deviceIdentifier>300</deviceIdentifier></calledDevice>"
        "<cmdsAllowed><cmd>Hold</cmd></cmdsAllowed><callTypeFlags>1</callTypeFlags></OriginatedEvent>");
    EXPECT_EQ(originated.deviceID, "201");
    EXPECT_EQ(originated.calledDevice, "300");
    // The XML does carry a Hold command and a flags value of 1, so 0 and 128 show that both are
    // ignored, not that they were absent.
    EXPECT_EQ(originated.cmdsAllowed, 0);     // never filled for this event
    EXPECT_EQ(originated.callTypeFlags, 128); // likewise

    const ServiceInitParams initiated = parsed<ServiceInitiatedEvent>(
        "<ServiceInitiatedEvent><monitorCrossRefID>1</monitorCrossRefID><initiatedConnection><callID>c</callID>"
        "</initiatedConnection><initiatingDevice><deviceIdentifier>201</deviceIdentifier></initiatingDevice>"
        "</ServiceInitiatedEvent>");
    EXPECT_EQ(initiated.callID, "c");
    EXPECT_EQ(initiated.initiatingDevice, "201");

    // This event's connection element is plainly called connection, without the prefix the others
    // have.
    const DivertedParams diverted = parsed<DivertedEvent>(
        "<DivertedEvent><monitorCrossRefID>1</monitorCrossRefID><connection><callID>c</callID></connection>"
        "<divertingDevice><deviceIdentifier>201</deviceIdentifier></divertingDevice><newDestination>"
        "<deviceIdentifier>VM</deviceIdentifier></newDestination><cause>redirected</cause></DivertedEvent>");
    EXPECT_EQ(diverted.divertingDevice, "201");
    EXPECT_EQ(diverted.newDestination, "VM");
    EXPECT_EQ(diverted.cause, "redirected");
    // Nothing in the XML sets the flags, so the record's initial 128 remains.
    EXPECT_EQ(diverted.callTypeFlags, 128);
}

TEST_F(FixedPathCallEventTest, HeldAndHoldRootsGiveTheSameRecord)
{
    // Holds everything except the root element, so the two events below differ in nothing but
    // their root name.
    const std::string body = "<monitorCrossRefID>4</monitorCrossRefID><heldConnection><callID>c</callID>"
                             "<deviceID>201</deviceID></heldConnection><holdingDevice><deviceIdentifier>201"
                             "</deviceIdentifier></holdingDevice><cause>normal</cause><state>Held</state>"
                             "<direction>Outgoing</direction><cmdsAllowed><cmd>Retrieve</cmd><cmd>Disconnect</cmd>"
                             "</cmdsAllowed><callTypeFlags>7</callTypeFlags>";
    // One class serves both spellings, HeldEvent and HoldEvent, and must find its fields under
    // either root.
    const HoldParams held = parsed<HoldEvent>("<HeldEvent>" + body + "</HeldEvent>");
    const HoldParams hold = parsed<HoldEvent>("<HoldEvent>" + body + "</HoldEvent>");
    for (const HoldParams& p : {held, hold}) {
        EXPECT_EQ(p.monitorCrossRefID, "4");
        EXPECT_EQ(p.callID, "c");
        EXPECT_EQ(p.holdingDevice, "201");
        EXPECT_EQ(p.cause, "normal");
        EXPECT_EQ(p.state, CS_HELD);
        EXPECT_EQ(p.direction, CD_OUTGOING);
        // Each cmd element adds its bit, so Retrieve and Disconnect together give both bits set.
        EXPECT_EQ(p.cmdsAllowed, CC_RETRIEVE | CC_DISCONNECT);
        EXPECT_EQ(p.callTypeFlags, 7);
    }
    // The counterpart to the 7 above: without a callTypeFlags element the record keeps 128, not 0.
    EXPECT_EQ(parsed<HoldEvent>("<HoldEvent><monitorCrossRefID>4</monitorCrossRefID></HoldEvent>").callTypeFlags, 128);
}

TEST_F(FixedPathCallEventTest, RetrievedAndRetrieveRoots)
{
    // As with hold, both root spellings go to one class. The XML is built anew for each so that
    // the opening and closing tags match.
    for (const char* root : {"RetrievedEvent", "RetrieveEvent"}) {
        const std::string xml = std::string("<") + root +
                                "><monitorCrossRefID>4</monitorCrossRefID><retrievedConnection><callID>c</callID>"
                                "</retrievedConnection><retrievingDevice><deviceIdentifier>201</deviceIdentifier>"
                                "</retrievingDevice><state>Connected</state><cmdsAllowed><cmd>Hold</cmd>"
                                "</cmdsAllowed></" +
                                root + ">";
        const RetrievedParams p = parsed<RetrievedEvent>(xml);
        EXPECT_EQ(p.callID, "c");
        EXPECT_EQ(p.retrievingDevice, "201");
        EXPECT_EQ(p.state, CS_CONNECTED);
        EXPECT_EQ(p.cmdsAllowed, CC_HOLD);
        // This body has no callTypeFlags element, so the initial value is expected here as well.
        EXPECT_EQ(p.callTypeFlags, 128);
    }
}

TEST_F(FixedPathCallEventTest, ParkedNeedsMonitorAndParkId)
{
    // The root is callParkInfo, with a small first letter and no "Event" at the end. XML names are
    // case-sensitive, so CallParkInfo further down matches no path and is refused even with both
    // values present.
    ParkedParams p = parsed<ParkedEvent>(
        "<callParkInfo><monitorCrossRefID>1</monitorCrossRefID><parkID>*801</parkID></callParkInfo>");
    EXPECT_EQ(p.monitorCrossRefID, "1");
    EXPECT_EQ(p.parkID, "*801");
    // Either value alone is not enough. The two refusals leave out one required element each, so
    // dropping one of the checks would be noticed.
    parsed<ParkedEvent>("<callParkInfo><monitorCrossRefID>1</monitorCrossRefID></callParkInfo>", false);
    parsed<ParkedEvent>("<callParkInfo><parkID>*801</parkID></callParkInfo>", false);
    parsed<ParkedEvent>("<CallParkInfo><monitorCrossRefID>1</monitorCrossRefID><parkID>2</parkID></CallParkInfo>",
                        false);
    // The rule about required elements applies to readable XML; plain text passes with both of
    // them empty.
    p = parsed<ParkedEvent>("no xml");
    EXPECT_EQ(p.parkID, "");
}

TEST_F(FixedPathCallEventTest, RecordingFlagsAreExactlyTrue)
{
    // A flag is set by the exact word "true". "True" and "1" read as false, and so does the
    // element left out here, AutoRecPauseAvailable. The indentation shows that whitespace between
    // the elements doesn't disturb the values.
    const RecordingParams p = parsed<RecordingEvent>(
        "<RecordingStateEvent>\n  <monitorCrossRefID>1</monitorCrossRefID>\n  <callID>c</callID>\n"
        "  <deviceID>201</deviceID>\n  <RecIsAvailable>true</RecIsAvailable>\n  <RecIsActive>True</RecIsActive>\n"
        "  <AutoRecActive>1</AutoRecActive>\n  <AutoRecPaused>true</AutoRecPaused>\n</RecordingStateEvent>");
    EXPECT_EQ(p.monitorCrossRefID, "1");
    EXPECT_EQ(p.callID, "c");
    EXPECT_EQ(p.deviceID, "201");
    EXPECT_TRUE(p.recIsAvailable);
    EXPECT_FALSE(p.recIsActive);
    EXPECT_FALSE(p.autoRecActive);
    EXPECT_FALSE(p.autoRecPauseAvailable);
    EXPECT_TRUE(p.autoRecPaused);
    // False alone can't tell an absent flag from one sent as something else; the log line can, and
    // it must appear exactly once.
    EXPECT_EQ(log.sink().count("Can't find value for node=/RecordingStateEvent/AutoRecPauseAvailable"), 1u);

    // Text that is no XML leaves the flags false and the texts empty, so no recording feature
    // looks available by accident.
    const RecordingParams none = parsed<RecordingEvent>("garbage");
    EXPECT_FALSE(none.recIsAvailable);
    EXPECT_EQ(none.callID, "");
}
