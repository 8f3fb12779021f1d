/*
 * Feeds XML text to the agent event parsers and checks the records that come back. A new event
 * object parses each document, and its params() are compared field by field. In these tests
 * parse() returns true for every document, even for text that is no XML, so what was really read
 * shows only in the record: fields that were not found hold their defaults, and lists stay empty.
 */
#include "CompactXml.h"
#include "protocol/events/AgentActiveEvent.h"
#include "protocol/events/AgentBusyEvent.h"
#include "protocol/events/AgentInfosEvent.h"
#include "protocol/events/AgentInfoUpdatedEvent.h"
#include "protocol/events/AgentLoggedOffEvent.h"
#include "protocol/events/AgentLoginChangedEvent.h"
#include "protocol/events/AgentNotReadyEvent.h"
#include "protocol/events/AgentOnThePhoneEvent.h"
#include "protocol/events/AgentReadyEvent.h"
#include "protocol/events/AgentRoleAddedEvent.h"
#include "protocol/events/AgentRoleDeletedEvent.h"
#include "protocol/events/AgentWorkingAfterCallEvent.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The event type cannot be deduced from the argument, so callers name it. The parameters are
// returned even when the expectation fails, because EXPECT_TRUE records the failure and goes on;
// ASSERT_TRUE would need a void function.
template <typename Event> typename Event::Params parsed(const std::string& xml)
{
    Event event;
    EXPECT_TRUE(event.parse(xml)) << xml;
    return event.params();
}

// rowCount is pasted straight behind the element name, so it must bring its own leading space; an
// empty string leaves the attribute out. The ids count from r0, so a count of 1 with 3 rows gives
// r0, r1 and r2 under an announced single row.
std::string loginChange(const std::string& rowCount, int rows)
{
    std::string xml = "<AgentLoginChangeEvent" + rowCount + ">";
    for (int i = 0; i < rows; ++i) {
        xml += "<agentStateEntry><roleId>r" + std::to_string(i) + "</roleId></agentStateEntry>";
    }
    return xml + "</AgentLoginChangeEvent>";
}

class AgentEventTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so this capture exists before the test
    // body parses anything.
    ProtocolLogCapture log;
};

} // namespace

TEST_F(AgentEventTest, LoginChangeFromFixture)
{
    // The stored fixture and its compactXml() form must give the same roles, so the parser may not
    // depend on what differs between the two.
    const std::string pretty = fixtureFile("events/AgentLoginChangeEvent.xml");
    for (const std::string& xml : {pretty, compactXml(pretty)}) {
        const AgentLoginChangeParams roles = parsed<AgentLoginChangedEvent>(xml);
        // ASSERT, because the lines below index both roles and would read past the end of a
        // shorter list.
        ASSERT_EQ(roles.size(), 2u);
        EXPECT_EQ(roles[0].roleId, "r1");
        EXPECT_EQ(roles[0].roleExt, "600");
        EXPECT_EQ(roles[0].roleName, "Kundendienst Süd");
        EXPECT_EQ(roles[0].roleType, 1);
        EXPECT_TRUE(roles[0].loggedOnState);
        EXPECT_TRUE(roles[0].loginAvailable);
        EXPECT_EQ(roles[1].roleId, "r2");
        EXPECT_EQ(roles[1].roleType, 3);
        EXPECT_FALSE(roles[1].loggedOnState);
        EXPECT_FALSE(roles[1].loginAvailable); // "True" is not "true"
    }
}

TEST_F(AgentEventTest, RowCountNeverInventsRows)
{
    // The expected size is the smaller of the announced count and the rows present: a count of 3
    // with 2 rows gives 2, a count of 1 with 3 rows gives 1. A count that is negative, not a
    // number or absent gives no rows at all, although two are there.
    const struct
    {
        const char* rowCount;
        int rows;
        size_t expected;
    } cases[] = {
        {" rowCount=\"3\"", 2, 2},          // no phantom third role
        {" rowCount=\"2000000000\"", 2, 2}, // no allocation driven by the count
        {" rowCount=\"99999999999\"", 1, 1}, {" rowCount=\"1\"", 3, 1}, {" rowCount=\"0\"", 2, 0},
        {" rowCount=\"-4\"", 2, 0},          {" rowCount=\"x\"", 2, 0}, {"", 2, 0},
    };
    for (const auto& c : cases) {
        const AgentLoginChangeParams roles = parsed<AgentLoginChangedEvent>(loginChange(c.rowCount, c.rows));
        ASSERT_EQ(roles.size(), c.expected) << c.rowCount;
        // The ids show that a shortened list keeps the first rows in document order: with a count
        // of 1 and three rows, the one kept is r0.
        for (size_t i = 0; i < roles.size(); ++i) {
            EXPECT_EQ(roles[i].roleId, "r" + std::to_string(i));
        }
    }
    EXPECT_TRUE(parsed<AgentLoginChangedEvent>("not xml").empty());
}

TEST_F(AgentEventTest, AgentInfosAndTheirDefaults)
{
    // Only two rows stand under a count of 5. The first has nothing but its id and shows the
    // defaults; the second sends the other fields.
    const AgentInfosParams infos = parsed<AgentInfosEvent>(
        "<AgentsInfoEvent rowCount=\"5\">\n"
        "  <agentInfo>\n    <roleId>r1</roleId>\n  </agentInfo>\n"
        "  <agentInfo><roleId>r2</roleId><enabled>false</enabled><isSupervisor>true</isSupervisor>"
        "<priority>7th</priority><mailboxAccess>no</mailboxAccess><recordingAccess>true</recordingAccess>"
        "<canCall>false</canCall><canChat>true</canChat></agentInfo>\n"
        "</AgentsInfoEvent>");
    ASSERT_EQ(infos.size(), 2u);
    // A row without the flags keeps the defaults.
    EXPECT_EQ(infos[0].roleId, "r1");
    EXPECT_TRUE(infos[0].enabled);
    EXPECT_FALSE(infos[0].isSupervisor);
    EXPECT_EQ(infos[0].priority, 0);
    EXPECT_TRUE(infos[0].mailboxAccess);
    EXPECT_TRUE(infos[0].recordingAccess);
    EXPECT_TRUE(infos[0].canCall);
    EXPECT_FALSE(infos[0].canChat);

    EXPECT_EQ(infos[1].roleId, "r2");
    EXPECT_FALSE(infos[1].enabled);
    EXPECT_TRUE(infos[1].isSupervisor);
    // The leading digits count and the rest is dropped: "7th" gives 7.
    EXPECT_EQ(infos[1].priority, 7);
    // This flag is true by default, and "no" turns it off: a child that is present with a word
    // other than "true" does not fall back to the default.
    EXPECT_FALSE(infos[1].mailboxAccess);
    EXPECT_TRUE(infos[1].recordingAccess);
    EXPECT_FALSE(infos[1].canCall);
    EXPECT_TRUE(infos[1].canChat);
}

// One flat element feeds two records: the id goes to both role and info, the name, type and login
// flag to role, the rights to info.
TEST_F(AgentEventTest, RoleAddedFillsRoleAndRightsFromTheSameChildren)
{
    const AgentRoleAddedParams p = parsed<AgentRoleAddedEvent>(
        "<AgentAddEvent><roleId>r9</roleId><roleName>Empfang</roleName><roleType>operator</roleType>"
        "<loginAvailable>true</loginAvailable><canChat>true</canChat><enabled>false</enabled></AgentAddEvent>");
    EXPECT_EQ(p.role.roleId, "r9");
    EXPECT_EQ(p.info.roleId, "r9");
    EXPECT_EQ(p.role.roleName, "Empfang");
    // The type arrives as the word "operator" and is stored as the number 4.
    EXPECT_EQ(p.role.roleType, 4);
    EXPECT_TRUE(p.role.loginAvailable);
    EXPECT_TRUE(p.info.canChat);
    EXPECT_FALSE(p.info.enabled);
    // canCall is not in the document, so it keeps its default.
    EXPECT_TRUE(p.info.canCall);

    // The root belongs to another event, so even the roleId inside it is not read, while parse()
    // still returns true.
    const AgentRoleAddedParams none = parsed<AgentRoleAddedEvent>("<AgentUpdateEvent><roleId>r9</roleId>"
                                                                  "</AgentUpdateEvent>");
    EXPECT_EQ(none.role.roleId, "");
    EXPECT_TRUE(none.info.enabled);
    EXPECT_EQ(parsed<AgentRoleAddedEvent>("no xml").role.roleId, "");
}

TEST_F(AgentEventTest, InfoUpdatedAndRoleDeleted)
{
    const AgentInfoParams info = parsed<AgentInfoUpdatedEvent>(
        "<AgentUpdateEvent><roleId>r1</roleId><isSupervisor>true</isSupervisor><priority>3</priority>"
        "</AgentUpdateEvent>");
    EXPECT_EQ(info.roleId, "r1");
    EXPECT_TRUE(info.isSupervisor);
    EXPECT_EQ(info.priority, 3);
    // The document does not mention enabled. A flag left out reads as its default, so the record
    // alone cannot tell a right that was sent as true from one that was not sent.
    EXPECT_TRUE(info.enabled);
    EXPECT_TRUE(parsed<AgentInfoUpdatedEvent>("no xml").canCall);

    EXPECT_EQ(parsed<AgentRoleDeletedEvent>("<AgentDeleteEvent><roleId>r1</roleId></AgentDeleteEvent>").roleId, "r1");
    // A delete event without an id is accepted and gives an empty one.
    EXPECT_EQ(parsed<AgentRoleDeletedEvent>("<AgentDeleteEvent/>").roleId, "");
}

TEST_F(AgentEventTest, AgentStatusWordsAndRoots)
{
    // The unique_ptr makes a case movable but not copyable, which is why the loop below takes each
    // one by reference.
    struct Case
    {
        std::unique_ptr<AgentStatusEvent> event;
        const char* root;
        const char* status;
    };
    Case cases[] = {
        {std::make_unique<AgentReadyEvent>(), "AgentReadyEvent", "Available"},
        {std::make_unique<AgentNotReadyEvent>(), "AgentNotReadyEvent", "NotAvaliable"},
        {std::make_unique<AgentLoggedOffEvent>(), "AgentLoggedOffEvent", "LoggedOut"},
        {std::make_unique<AgentBusyEvent>(), "AgentBusyEvent", "Busy"},
        {std::make_unique<AgentWorkingAfterCallEvent>(), "AgentWorkingAfterCallEvent", "WrapUp"},
        {std::make_unique<AgentActiveEvent>(), "AgentActiveEvent", "Active"},
        {std::make_unique<AgentOnThePhoneEvent>(), "AgentOnThePhoneEvent", "OnThePhone"},
    };
    for (Case& c : cases) {
        // The document holds no status word, so the status can only come from the event object;
        // the monitor id and the nested device identifier come from the text.
        const std::string xml = std::string("<") + c.root +
                                ">\n  <monitorCrossRefID>5</monitorCrossRefID>\n  <agentDevice>\n"
                                "    <deviceIdentifier>201</deviceIdentifier>\n  </agentDevice>\n</" +
                                c.root + ">";
        EXPECT_TRUE(c.event->parse(xml));
        EXPECT_EQ(c.event->params().status, c.status) << c.root;
        EXPECT_EQ(c.event->params().monitorCrossRefID, "5") << c.root;
        EXPECT_EQ(c.event->params().agentDevice, "201") << c.root;
    }
    // The status is set even when nothing can be read.
    AgentLoggedOffEvent loggedOff;
    EXPECT_TRUE(loggedOff.parse("no xml"));
    EXPECT_EQ(loggedOff.params().status, "LoggedOut");
    EXPECT_EQ(loggedOff.params().agentDevice, "");
    // Another state's root reads nothing.
    AgentBusyEvent busy;
    // The true result does not reveal the wrong root; only the empty monitor id does.
    EXPECT_TRUE(busy.parse("<AgentReadyEvent><monitorCrossRefID>5</monitorCrossRefID></AgentReadyEvent>"));
    EXPECT_EQ(busy.params().status, "Busy");
    EXPECT_EQ(busy.params().monitorCrossRefID, "");
}
