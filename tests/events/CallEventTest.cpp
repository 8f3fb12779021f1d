/*
 * Parses delivered and established call events into CallParams records and checks the fields, the
 * defaults and the answer of parse(). An event is accepted only with a monitorCrossRefID that is
 * not empty; other missing children leave their defaults in an accepted record. Tests of single
 * rules wrap a few children in a delivered event that already has its monitor id, and tests of
 * whole records flatten them to one line of text and compare that. One test also reads the
 * captured log.
 */
#include "CompactXml.h"
#include "protocol/events/DeliveredEvent.h"
#include "protocol/events/EstablishedEvent.h"
#include "protocol/events/ProtocolEnumerations.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

namespace {

// Joins the fields with bars in a fixed order. A field added to CallDevice must be added here too,
// or comparisons of whole records will not notice a difference in it.
std::string describe(const CallDevice& d)
{
    std::ostringstream out;
    out << d.deviceIdentifier << '|' << d.displayName << '|' << d.addressSpace << '|' << d.deviceServiceClass << '|'
        << d.physicalDevice << '|' << d.actorId << '|' << d.actorClass << '|' << d.ownerId << '|' << d.ownerClass;
    return out.str();
}

// Every field, so two records can be compared in one line.
std::string describe(const CallParams& p)
{
    std::ostringstream out;
    out << p.monitorCrossRefID << '|' << p.callID << '|' << p.deviceID << '|' << p.cause << '|' << p.state << '|'
        << p.direction << '|' << p.cmdsAllowed << '|' << p.callTypeFlags << '|' << p.globalCallID << '|'
        << p.globalOrigCallID << '|' << describe(p.callingDevice) << '|' << describe(p.targetDevice) << '|'
        << p.calledDevice << '|' << p.lastRedirectionDevice << '|' << p.serviceExtension << '|' << p.monitoring << '|'
        << p.cadTemplateID << '|' << p.cadHandle << '|' << p.cadVelkNode;
    // Items follow the fixed fields in list order, so two records also differ when an item is
    // missing, added or in another place.
    for (const CadItem& item : p.cadItems) {
        out << "|cad:" << item.name << ',' << item.type << ',' << item.value;
    }
    return out.str();
}

// The record is returned for a refused event as well, so that tests can check what a refusal
// leaves behind. expectAccepted is the answer wanted from parse(); a wrong answer is recorded
// together with the document, and the test goes on.
template <typename Event> CallParams parsed(const std::string& xml, bool expectAccepted = true)
{
    Event event;
    EXPECT_EQ(event.parse(xml), expectAccepted) << xml;
    return event.params();
}

// A delivered event around the given children.
std::string delivered(const std::string& children)
{
    // The monitor id is there because parse() would refuse the event without it. The children are
    // pasted in as they are, so they must be well-formed XML with their special characters
    // escaped.
    return "<DeliveredEvent><monitorCrossRefID>9</monitorCrossRefID>" + children + "</DeliveredEvent>";
}

class CallEventTest : public testing::Test
{
protected:
    // As a fixture member it is built before the test body, and so before the first parse whose
    // messages are counted.
    ProtocolLogCapture log;
};

} // namespace

// The expected values are those of the fixture file, so a change there has to be repeated here.
TEST_F(CallEventTest, DeliveredReadsEveryFieldOfAPrettyPrintedEvent)
{
    const CallParams p = parsed<DeliveredEvent>(fixtureFile("events/DeliveredEvent.xml"));
    EXPECT_EQ(p.monitorCrossRefID, "17");
    EXPECT_EQ(p.callID, "4711");
    EXPECT_EQ(p.deviceID, "dyn-201");
    EXPECT_EQ(p.globalCallID, "0A1B2C3D-0001");
    EXPECT_EQ(p.globalOrigCallID, "0A1B2C3D-0000");
    EXPECT_EQ(p.targetDevice.deviceIdentifier, "201");
    EXPECT_EQ(p.targetDevice.displayName, "Zoë Ångström");
    EXPECT_EQ(p.targetDevice.addressSpace, AS_VELK_CONTACT_EXTENSION);
    EXPECT_EQ(p.targetDevice.deviceServiceClass, SERVICE_PERSON);
    // The party block replaces what the device element said.
    EXPECT_EQ(p.callingDevice.deviceIdentifier, "+4930123456");
    // The emoji lies outside the 16-bit range of Unicode, so this also checks that a name with
    // such a character comes through whole.
    EXPECT_EQ(p.callingDevice.displayName, "Jürgen Müller 😀");
    EXPECT_EQ(p.callingDevice.addressSpace, AS_DID);
    EXPECT_EQ(p.callingDevice.deviceServiceClass, SERVICE_TRUNK);
    EXPECT_EQ(p.callingDevice.physicalDevice, "SIP/trunk-1");
    EXPECT_EQ(p.callingDevice.actorId, "88");
    EXPECT_EQ(p.callingDevice.actorClass, SERVICE_CALL_GROUP);
    EXPECT_EQ(p.callingDevice.ownerId, "88");
    EXPECT_EQ(p.callingDevice.ownerClass, SERVICE_CALL_GROUP);
    EXPECT_EQ(p.calledDevice, "500");
    EXPECT_EQ(p.lastRedirectionDevice, "501");
    EXPECT_EQ(p.serviceExtension, "520");
    EXPECT_EQ(p.cause, "newCall");
    EXPECT_EQ(p.state, CS_ALERTING);
    EXPECT_EQ(p.direction, CD_INCOMING);
    // Each allowed command is one part of a combined value, so the comparison fails on a missing
    // command as well as on one too many.
    EXPECT_EQ(p.cmdsAllowed, CC_ANSWER | CC_DISCONNECT | CC_SEND_TO_VM);
    // Differs from the default of 128, so the number must have been read from the document.
    EXPECT_EQ(p.callTypeFlags, 130);
    EXPECT_FALSE(p.monitoring);
    EXPECT_EQ(p.cadTemplateID, "tpl-7");
    EXPECT_EQ(p.cadHandle, 42);
    EXPECT_EQ(p.cadVelkNode, 3);
    // The items are indexed below, so the test has to stop here when there are fewer.
    ASSERT_EQ(p.cadItems.size(), 2u);
    EXPECT_EQ(p.cadItems[0].name, "Customer");
    EXPECT_EQ(p.cadItems[0].type, "string");
    // A bare ampersand is not allowed in XML text, so the value here is the decoded one, not the
    // markup of the file.
    EXPECT_EQ(p.cadItems[0].value, "Acme & Söhne");
    EXPECT_EQ(p.cadItems[1].name, "Ticket");
    EXPECT_EQ(p.cadItems[1].value, "981");
}

TEST_F(CallEventTest, CompactAndPrettyPrintedEventsGiveTheSameRecord)
{
    const std::string pretty = fixtureFile("events/DeliveredEvent.xml");
    // Comparing the flattened records covers all the fields that describe() lists, and a failure
    // prints both lines side by side.
    EXPECT_EQ(describe(parsed<DeliveredEvent>(compactXml(pretty))), describe(parsed<DeliveredEvent>(pretty)));
}

TEST_F(CallEventTest, EstablishedReadsItsOwnConnectionAndAnsweringDevice)
{
    const std::string xml = fixtureFile("events/EstablishedEvent.xml");
    const CallParams p = parsed<EstablishedEvent>(xml);
    EXPECT_EQ(p.callID, "4711");
    EXPECT_EQ(p.globalCallID, "0A1B2C3D-0001");
    EXPECT_EQ(p.targetDevice.deviceIdentifier, "201");
    EXPECT_EQ(p.targetDevice.displayName, "Zoë Ångström");
    EXPECT_EQ(p.callingDevice.deviceIdentifier, "+4930123456");
    EXPECT_EQ(p.callingDevice.displayName, "Jürgen Müller");
    EXPECT_EQ(p.callingDevice.addressSpace, AS_DID);
    EXPECT_EQ(p.state, CS_CONNECTED);
    EXPECT_EQ(p.cmdsAllowed, CC_DISCONNECT | CC_HOLD | CC_TRANSFER | CC_PARK);
    EXPECT_EQ(p.callTypeFlags, 128);
    EXPECT_TRUE(p.monitoring);

    // The delivered event's names are not the established event's.
    const CallParams other = parsed<DeliveredEvent>(xml);
    // The event is accepted, since its monitor id is found under the same name, but the call id
    // and the target device stay empty. The calling device is read by both events.
    EXPECT_EQ(other.callID, "");
    EXPECT_EQ(other.targetDevice.deviceIdentifier, "");
    EXPECT_EQ(other.callingDevice.deviceIdentifier, "+4930123456");
}

TEST_F(CallEventTest, RefusedWithoutMonitorAndRecordKeepsItsDefaults)
{
    // The documents in turn have no monitor id, an empty one, no XML, no text at all, and an
    // element that is cut off. The first two also carry flags of 5, which must not reach the
    // record of a refused event.
    for (const std::string& xml :
         {std::string("<DeliveredEvent><connection><callID>1</callID></connection><callTypeFlags>5</callTypeFlags>"
                      "</DeliveredEvent>"),
          std::string("<DeliveredEvent><monitorCrossRefID></monitorCrossRefID><callTypeFlags>5</callTypeFlags>"
                      "</DeliveredEvent>"),
          std::string("this is no XML"), std::string(""), std::string("<DeliveredEvent><monitorCrossRefID>1")}) {
        const CallParams p = parsed<DeliveredEvent>(xml, false);
        EXPECT_EQ(describe(p), describe(CallParams())) << xml;
        // The line above compares with whatever CallParams() starts with; this one fixes the
        // default itself at 128.
        EXPECT_EQ(p.callTypeFlags, 128);
    }
}

// A default namespace applies to the root and all its children. An XPath name without a prefix
// selects only elements in no namespace, so the monitor id is not found and the event is refused.
TEST_F(CallEventTest, NamespacedEventIsRefusedWithoutHarm)
{
    const std::string xml =
        "<DeliveredEvent xmlns=\"http://www.ecma-international.org/standards/ecma-323/csta/ed4\">"
        "<monitorCrossRefID>17</monitorCrossRefID><connection><callID>1</callID></connection></DeliveredEvent>";
    // The returned record is ignored; the check is the expected refusal inside parsed().
    parsed<DeliveredEvent>(xml, false);
    parsed<EstablishedEvent>(xml, false);
}

TEST_F(CallEventTest, OnlyTheMonitorGivesAnEmptyDeliveredRecordAndLogsTheMisses)
{
    // With no children added, the document holds nothing but the monitor id. The expected record
    // is a default one with that single field set, so any other field that changed would show.
    const CallParams p = parsed<DeliveredEvent>(delivered(""));
    CallParams expected;
    expected.monitorCrossRefID = "9";
    EXPECT_EQ(describe(p), describe(expected));
    // One parse gives the message exactly once, so a second lookup of the same path would fail
    // here.
    EXPECT_EQ(log.sink().count("Can't find value for node=//connection/callID"), 1u);
    EXPECT_EQ(log.sink().count("Can't find value for node=//callTypeFlags"), 1u);
    // Plain evaluations log nothing when they select nothing.
    EXPECT_EQ(log.sink().count("cmdsAllowed"), 0u);
    EXPECT_EQ(log.sink().count("CADHandle"), 0u);
}

TEST_F(CallEventTest, CallTypeFlagsAreTheLeadingNumberOrStay128)
{
    // An absent or empty element keeps 128, but text that does not start with a number gives 0, as
    // "abc" does. Leading blanks and a sign are accepted, and what follows the digits is dropped:
    // "16abc" gives 16.
    const struct
    {
        const char* element;
        int32_t flags;
    } cases[] = {
        {"<callTypeFlags>0</callTypeFlags>", 0},
        {"<callTypeFlags></callTypeFlags>", 128},
        {"<callTypeFlags/>", 128},
        {"", 128},
        {"<callTypeFlags>16abc</callTypeFlags>", 16},
        {"<callTypeFlags>  -3</callTypeFlags>", -3},
        {"<callTypeFlags>abc</callTypeFlags>", 0},
        // Out of range saturates instead of wrapping into a small number.
        {"<callTypeFlags>99999999999</callTypeFlags>", INT32_MAX},
        {"<callTypeFlags>-99999999999</callTypeFlags>", INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsed<DeliveredEvent>(delivered(c.element)).callTypeFlags, c.flags) << c.element;
    }
}

TEST_F(CallEventTest, AllowedCommandsAreCombined)
{
    // Answer is 1 and Hold is 8, which together make 9.
    EXPECT_EQ(
        parsed<DeliveredEvent>(delivered("<cmdsAllowed><cmd>Answer</cmd><cmd>Hold</cmd></cmdsAllowed>")).cmdsAllowed,
        9);
    // Only Answer counts here. The unknown word adds nothing, and neither does " Hold", because
    // its leading blank keeps it from matching.
    EXPECT_EQ(parsed<DeliveredEvent>(
                  delivered("<cmdsAllowed><cmd>Answer</cmd><cmd>Dance</cmd><cmd> Hold</cmd></cmdsAllowed>"))
                  .cmdsAllowed,
              1);
}

TEST_F(CallEventTest, PartyBlockRules)
{
    // The callingDevice element is left open on purpose, so that each case can add its party
    // blocks inside it; each case must then close it.
    const std::string device = "<callingDevice><deviceIdentifier>111</deviceIdentifier>"
                               "<addressSpace>Number</addressSpace>";
    const std::string name = "<callingDisplayName>From device</callingDisplayName>";

    // A present child replaces the value even when empty: an anonymous caller.
    CallParams p =
        parsed<DeliveredEvent>(delivered(device + "<party><addr/><disp></disp></party></callingDevice>" + name));
    // The device element said 111 and "From device", but the empty addr and disp win. Only an
    // absent child leaves the earlier value, as the address space below shows.
    EXPECT_EQ(p.callingDevice.deviceIdentifier, "");
    EXPECT_EQ(p.callingDevice.displayName, "");
    EXPECT_EQ(p.callingDevice.addressSpace, AS_NUMBER);

    // Two party blocks (or none) leave what the device element said.
    p = parsed<DeliveredEvent>(delivered(device +
                                         "<party><addr>1</addr></party><party><addr>2</addr></party>"
                                         "</callingDevice>" +
                                         name));
    // A party block counts only when it is the single one: with two, neither 1 nor 2 is taken.
    EXPECT_EQ(p.callingDevice.deviceIdentifier, "111");
    EXPECT_EQ(p.callingDevice.displayName, "From device");

    // An owner with an id and an unknown class keeps both as read.
    p = parsed<DeliveredEvent>(delivered(device + "<party><velk><actor><id>5</id><class>SERVICE_AA</class></actor>"
                                                  "<owner><id>6</id><class>SERVICE_NOPE</class></owner></velk>"
                                                  "</party></callingDevice>"));
    EXPECT_EQ(p.callingDevice.actorId, "5");
    EXPECT_EQ(p.callingDevice.actorClass, SERVICE_AA);
    EXPECT_EQ(p.callingDevice.ownerId, "6");
    // The unknown class becomes 0 without dropping the id beside it.
    EXPECT_EQ(p.callingDevice.ownerClass, 0);

    // The party of the calling device does not leak into the target device.
    p = parsed<DeliveredEvent>(delivered(device + "<party><addr>222</addr></party></callingDevice>"));
    // The address 222 stands inside callingDevice, so the target device, which the document does
    // not mention, must stay empty.
    EXPECT_EQ(p.targetDevice.deviceIdentifier, "");
}

// The word must match in case and without blanks around it: unlike the number in callTypeFlags,
// this text is not trimmed, and one trailing blank leaves the flag off.
TEST_F(CallEventTest, MonitoringFlagIsExact)
{
    EXPECT_TRUE(parsed<DeliveredEvent>(delivered("<CallOptFlag>MONITORING</CallOptFlag>")).monitoring);
    EXPECT_FALSE(parsed<DeliveredEvent>(delivered("<CallOptFlag>monitoring</CallOptFlag>")).monitoring);
    EXPECT_FALSE(parsed<DeliveredEvent>(delivered("<CallOptFlag>MONITORING </CallOptFlag>")).monitoring);
}

TEST_F(CallEventTest, CallAttachedData)
{
    // Items anywhere in the document, in document order; no attributes gives empty name and type.
    CallParams p = parsed<DeliveredEvent>(
        delivered("<cad>first</cad><x><cad name=\"n\" type=\"t\">second</cad></x><cad name=\"Ünï\">третий</cad>"));
    ASSERT_EQ(p.cadItems.size(), 3u);
    EXPECT_EQ(p.cadItems[0].name, "");
    EXPECT_EQ(p.cadItems[0].type, "");
    EXPECT_EQ(p.cadItems[0].value, "first");
    // This item lies one level deeper, inside x, and still takes its place between the two outer
    // ones.
    EXPECT_EQ(p.cadItems[1].value, "second");
    EXPECT_EQ(p.cadItems[2].name, "Ünï");
    EXPECT_EQ(p.cadItems[2].value, "третий");

    // Two handles: neither is trusted.
    p = parsed<DeliveredEvent>(delivered("<CADHandle><Handle>1</Handle></CADHandle>"
                                         "<CADHandle><Handle>2</Handle></CADHandle>"));
    // Neither the first nor the last of the two blocks is chosen; the handle keeps its default of
    // 0.
    EXPECT_EQ(p.cadHandle, 0);
    EXPECT_EQ(p.cadVelkNode, 0);

    // A repeated child: the last one wins.
    p = parsed<DeliveredEvent>(delivered("<CADHandle><Handle>1</Handle><Other>7</Other><Handle>2x</Handle>"
                                         "</CADHandle>"));
    // The second Handle, "2x", replaces the 1 and is read by its leading digits, giving 2. The
    // unknown child between them changes nothing.
    EXPECT_EQ(p.cadHandle, 2);
}
