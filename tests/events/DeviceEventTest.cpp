/*
 * Feeds short XML texts and one fixture to the device, call-log, CSTA error, CAD and park event
 * classes and compares the records they hand back. Calls go through parsed(), which runs parse(),
 * checks its result against the expected acceptance and then returns params(). Refusing a text and
 * reading nothing from it are separate outcomes: several events accept text that is no XML and
 * deliver empty fields, while CadChangedEvent and CallLogEvent refuse it. The log member of the
 * fixture lets a test check that a lookup left no message.
 */
#include "CompactXml.h"
#include "protocol/events/AssignDeviceByCallEvent.h"
#include "protocol/events/AssignDeviceEvent.h"
#include "protocol/events/CadChangedEvent.h"
#include "protocol/events/CallLogEvent.h"
#include "protocol/events/CstaErrorEvent.h"
#include "protocol/events/ParkAddedEvent.h"
#include "protocol/events/ParkDeletedEvent.h"
#include "protocol/events/ParkUpdatedEvent.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

namespace {

// Takes an event that was built with arguments, such as CadChangedEvent("CADTemplate"). It has to
// be a temporary: for a named variable Event would be deduced as a reference type, and
// Event::Params would not compile.
template <typename Event>
typename Event::Params parsed(Event&& event, const std::string& xml, bool expectAccepted = true)
{
    // A mismatch is recorded but does not stop the function, so params() is read after a refused
    // parse as well.
    EXPECT_EQ(event.parse(xml), expectAccepted) << xml;
    return event.params();
}

// Builds the event itself, so this overload suits event classes that need no constructor argument.
template <typename Event> typename Event::Params parsed(const std::string& xml, bool expectAccepted = true)
{
    return parsed(Event(), xml, expectAccepted);
}

class DeviceEventTest : public testing::Test
{
protected:
    // googletest constructs the fixture anew for each test, so each test works with its own
    // capture object.
    ProtocolLogCapture log;
};

} // namespace

TEST_F(DeviceEventTest, AssignDevice)
{
    // The element's text becomes deviceID and its attribute becomes type; the line breaks and
    // indentation around the element must not end up in either.
    _AssignParams p = parsed<AssignDeviceEvent>(
        "<AssignDeviceInfo>\n  <deviceID type=\"SoftPhone\">201</deviceID>\n</AssignDeviceInfo>");
    EXPECT_EQ(p.deviceID, "201");
    EXPECT_EQ(p.type, "SoftPhone");

    // No device: the attribute is not even looked at.
    p = parsed<AssignDeviceEvent>("<AssignDeviceInfo><deviceID type=\"SoftPhone\"></deviceID></AssignDeviceInfo>");
    EXPECT_EQ(p.deviceID, "");
    EXPECT_EQ(p.type, "");
    EXPECT_EQ(log.sink().count("Can't find attribute"), 0u);

    // Text that is no XML still counts as accepted here, because expectAccepted keeps its default
    // of true.
    p = parsed<AssignDeviceEvent>("not xml");
    EXPECT_EQ(p.deviceID, "");
}

TEST_F(DeviceEventTest, AssignDeviceByCallSuccessIsExactlyTrue)
{
    // The comparison is case-sensitive, so "TRUE" gives false just as a missing element does.
    // deviceID is read in all four cases, whatever success says.
    const struct
    {
        const char* success;
        bool expected;
    } cases[] = {{"<success>true</success>", true},
                 {"<success>TRUE</success>", false},
                 {"<success>false</success>", false},
                 {"", false}};
    for (const auto& c : cases) {
        const AssignByCallParams p =
            parsed<AssignDeviceByCallEvent>(std::string("<AssignDeviceByCallEvent><deviceID>201</deviceID>") +
                                            c.success + "</AssignDeviceByCallEvent>");
        EXPECT_EQ(p.deviceID, "201");
        EXPECT_EQ(p.success, c.expected) << c.success;
    }
}

TEST_F(DeviceEventTest, CstaErrorTextFromOperationOrAnotherCategory)
{
    // The text of operation is used bare, while another category is prefixed with its element
    // name: security with invalidCsta becomes "security: invalidCsta". An empty operation does not
    // win; the search goes on to the next category, whose text " invalidCallState\n" loses its
    // outer whitespace. With nothing to show, the text stays empty.
    const struct
    {
        const char* xml;
        const char* text;
    } cases[] = {
        {"<CSTAErrorCode><operation>invalidDeviceID</operation></CSTAErrorCode>", "invalidDeviceID"},
        // Operation wins over any other category.
        {"<CSTAErrorCode><security>invalidCsta</security><operation>generic</operation></CSTAErrorCode>", "generic"},
        {"<CSTAErrorCode>\n  <security>invalidCsta</security>\n</CSTAErrorCode>", "security: invalidCsta"},
        {"<CSTAErrorCode><operation></operation><stateIncompatibility> invalidCallState\n"
         "</stateIncompatibility></CSTAErrorCode>",
         "stateIncompatibility: invalidCallState"},
        {"<CSTAErrorCode><privateErrorCode>Ошибка 12</privateErrorCode></CSTAErrorCode>",
         "privateErrorCode: Ошибка 12"},
        {"<CSTAErrorCode/>", ""},
        {"<CSTAErrorCode><operation/></CSTAErrorCode>", ""},
        {"not xml", ""},
    };
    for (const auto& c : cases) {
        // The combined text is delivered in the operation field even when it came from another
        // category, and parse() has to accept all of these inputs.
        EXPECT_EQ(parsed<CstaErrorEvent>(c.xml).operation, c.text) << c.xml;
    }
}

TEST_F(DeviceEventTest, CadChangedKindsAndRoots)
{
    // The constructor argument is the stem: the root read is the stem plus "Event", and the stem
    // comes back as name. In this test "deleted" maps to kind 2 and "added" to kind 1.
    CadChangedParams p = parsed(CadChangedEvent("CADTemplate"),
                                "<CADTemplateEvent><id>tpl-1</id><type>deleted</type></CADTemplateEvent>");
    EXPECT_EQ(p.id, "tpl-1");
    EXPECT_EQ(p.kind, 2);
    EXPECT_EQ(p.name, "CADTemplate");

    p = parsed(CadChangedEvent("CADValueList"),
               "<CADValueListEvent>\n <id>vl-3</id>\n <type>added</type>\n</CADValueListEvent>");
    EXPECT_EQ(p.id, "vl-3");
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.name, "CADValueList");

    // Unknown change, another stem's root, or no XML: not delivered.
    parsed(CadChangedEvent("CADTemplate"), "<CADTemplateEvent><type>Changed</type></CADTemplateEvent>", false);
    parsed(CadChangedEvent("CADTemplate"), "<CADValueListEvent><type>changed</type></CADValueListEvent>", false);
    parsed(CadChangedEvent("CADTemplate"), "garbage", false);
}

TEST_F(DeviceEventTest, CallLogFromPrettyPrintedFixture)
{
    const std::string pretty = fixtureFile("events/callloginfo.xml");
    // The same expectations run on the indented file and on its compact form, so whitespace must
    // make no difference to the result.
    for (const std::string& xml : {pretty, compactXml(pretty)}) {
        const std::vector<LogRecord> records = parsed<CallLogEvent>(xml);
        // Whitespace and the comment between entries make no records.
        ASSERT_EQ(records.size(), 3u);

        const LogRecord& first = records[0];
        EXPECT_TRUE(first.missed);
        EXPECT_EQ(first.direction, 1);
        EXPECT_EQ(first.record_id, "1001");
        EXPECT_EQ(first.gcid, "0A1B-77");
        EXPECT_EQ(first.connectTimestamp, "1700000000");
        EXPECT_EQ(first.disconnectTimestamp, "1700000060");
        EXPECT_EQ(first.callingPartyNo, "+4930123456");
        EXPECT_EQ(first.originalCalledPartyNo, "500");
        EXPECT_EQ(first.firstName, "Jürgen");
        EXPECT_EQ(first.lastName, "Müller");
        EXPECT_EQ(first.callerName, "Jürgen Müller");
        EXPECT_EQ(first.extension, "201");
        EXPECT_EQ(first.serviceName, "Sales");
        EXPECT_EQ(first.serviceExtension, "520");
        // The next four numbers are all different, so two of these fields swapped in the reader
        // would fail the test.
        EXPECT_EQ(first.monitorType, 2);
        EXPECT_EQ(first.callType, 1);
        EXPECT_EQ(first.legType, 3);
        EXPECT_EQ(first.selfLegType, 4);
        EXPECT_EQ(first.callLogType, 0);
        EXPECT_EQ(first.conf.name, L"unknown"); // an ordinary call ignores its "conf"

        const LogRecord& conference = records[1];
        EXPECT_FALSE(conference.missed);
        EXPECT_EQ(conference.direction, 2);
        EXPECT_EQ(conference.callLogType, 1);
        // confId and name are wide strings while url is a narrow one, hence the different literal
        // prefixes.
        EXPECT_EQ(conference.conf.confId, L"c-9");
        EXPECT_EQ(conference.conf.name, L"Wochenrunde \U0001F5D3");
        EXPECT_EQ(conference.conf.type, 1);
        EXPECT_FALSE(conference.conf.delOnOwnerLeave);
        // An ampersand cannot stand bare in ordinary XML text, so this compares url after the
        // reader has unescaped it.
        EXPECT_EQ(conference.conf.url, "https://meet.example/ä?x=1&y=2");

        // "Outgoing" with a capital O is not outgoing; a conference without "conf" keeps the start values.
        EXPECT_EQ(records[2].direction, 1);
        EXPECT_EQ(records[2].callLogType, 1);
        EXPECT_EQ(records[2].conf.confId, L"0");
    }
}

TEST_F(DeviceEventTest, CallLogRefusesNoXmlAndAcceptsAnEmptyLog)
{
    // Only the text that is no XML is refused. An empty log, a different root and a root holding
    // nothing but line breaks are accepted and give an empty vector.
    parsed<CallLogEvent>("no xml", false);
    EXPECT_TRUE(parsed<CallLogEvent>("<callloginfo/>").empty());
    EXPECT_TRUE(parsed<CallLogEvent>("<other><entry/></other>").empty());
    EXPECT_TRUE(parsed<CallLogEvent>("<callloginfo>\n\n</callloginfo>").empty());
    EXPECT_EQ(log.sink().count("callloginfo"), 0u); // the list reader logs nothing
}

TEST_F(DeviceEventTest, ParkEvents)
{
    // One body serves both events, since added and updated parks carry the same fields; only the
    // root name differs.
    const std::string body = "<channelId>ch-1</channelId><parkId>*801</parkId><callerId>Zoë</callerId>"
                             "<parkedBy>201</parkedBy><startTime>1700000000</startTime><operatorId>op</operatorId>";
    for (const bool added : {true, false}) {
        const std::string root = added ? "ParkAddedEvent" : "ParkUpdatedEvent";
        const std::string xml = "<" + root + ">" + body + "</" + root + ">";
        // Both branches must yield a common type for this to compile, so the two events have to
        // keep compatible Params.
        const _ParkInfoParams p = added ? parsed<ParkAddedEvent>(xml) : parsed<ParkUpdatedEvent>(xml);
        EXPECT_EQ(p.channelId, "ch-1");
        EXPECT_EQ(p.parkId, "*801");
        EXPECT_EQ(p.callerId, "Zoë");
        EXPECT_EQ(p.parkedBy, "201");
        EXPECT_EQ(p.startTime, "1700000000");
        EXPECT_EQ(p.operatorId, "op");
    }
    // Each reads only its own root.
    EXPECT_EQ(parsed<ParkAddedEvent>("<ParkUpdatedEvent>" + body + "</ParkUpdatedEvent>").channelId, "");
    EXPECT_EQ(parsed<ParkUpdatedEvent>("not xml").parkId, "");

    EXPECT_EQ(parsed<ParkDeletedEvent>("<ParkDeletedEvent><channelId>ch-1</channelId></ParkDeletedEvent>").channelId,
              "ch-1");
}
