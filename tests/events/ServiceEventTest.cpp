/*
 * Feeds XML texts to the readers of service, presence, logout and call group events and checks
 * three things: whether the event is delivered, what was read, and which misses are logged. The
 * describe overloads flatten a record into one line and describeAll joins those lines, so
 * parseServices and parseGroup can return parse's flag and the whole result as one comparable
 * pair. The tables mix fixture files with short inline texts. All tests share the log capture in
 * the fixture class. It adds up over the calls within a test, so an exact count depends on what
 * ran before it or on a clear just ahead.
 */
#include "CompactXml.h"
#include "protocol/events/AgentForceLogoutEvent.h"
#include "protocol/events/CallGroupMembersDeletedEvent.h"
#include "protocol/events/CallGroupMembersEvent.h"
#include "protocol/events/CallGroupMembersStatusEvent.h"
#include "protocol/events/ServiceListEvent.h"
#include "protocol/events/ServicePresenceEvent.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XPathObjectHolder.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

namespace {

// One line per record, so a table can hold the whole expected result.
std::string describe(const ServiceInfo& s)
{
    // Nine fields, so an absent one shows as an empty place: "s0|||||||-|1" has an id, no chat and
    // type 1. serviceType is a text such as "acd", while the last number comes from the "type"
    // attribute: added gives 1, deleted 2, changed 3 and any other word 0.
    return s.serviceId + "|" + s.serviceDid + "|" + s.serviceName + "|" + s.serviceType + "|" + s.extension + "|" +
           s.homeSystem + "|" + s.status + "|" + (s.canChat ? "chat" : "-") + "|" + std::to_string(s.type);
}

std::string describe(const CallGroupMember& m)
{
    // The flags keep their places in the order S, C, H with "-" for an unset one, so "--H" can
    // only mean canChat.
    return m.userId + "|" + std::to_string(m.priority) + "|" + (m.isSupervisor ? "S" : "-") + (m.canCall ? "C" : "-") +
           (m.canChat ? "H" : "-");
}

// Lets describeAll treat a list of plain user ids, as the deleted event carries, like the lists of
// records.
std::string describe(const std::string& userId)
{
    return userId;
}

std::string describe(const CallGroupMemberStatus& s)
{
    // Reads "out" for a false flag, which is also what a member without "loggedIn" gives.
    return s.userId + "|" + (s.loggedIn ? "in" : "out");
}

// The describe overloads must stay declared above this template. At instantiation only the
// namespaces of the argument's type are searched, and for std::string that is std, not this one.
template <typename List> std::string describeAll(const List& list)
{
    std::string out;
    for (const auto& item : list) {
        // The separator goes in front of an item once there is text, so nothing trails: u-1 and
        // u-9 give "u-1; u-9".
        out += (out.empty() ? "" : "; ") + describe(item);
    }
    return out;
}

// parse's result and the record as one line.
template <typename Event> std::pair<bool, std::string> parseGroup(const std::string& xml)
{
    Event event;
    const bool ok = event.parse(xml);
    // The params are read even when parse returned false, so a refused event still shows what had
    // been filled in, as in ": u|0|---" for a member without a group.
    return {ok, event.params().groupId + ": " + describeAll(event.params().members)};
}

// The list's params are themselves the sequence of services, so there is no group id to put in
// front.
std::pair<bool, std::string> parseServices(const std::string& xml)
{
    ServiceListEvent event;
    const bool ok = event.parse(xml);
    return {ok, describeAll(event.params())};
}

// rowCount is pasted in as raw attribute text with its own leading space, so "" leaves the
// attribute out. It is independent of rows: a count of 1 with rows 2 still writes both s0 and s1.
std::string serviceList(const std::string& rowCount, int rows)
{
    std::string xml = "<ServiceListEvent" + rowCount + ">";
    for (int i = 0; i < rows; ++i) {
        xml += "<Service type=\"added\"><serviceId>s" + std::to_string(i) + "</serviceId></Service>";
    }
    return xml + "</ServiceListEvent>";
}

class ServiceEventTest : public testing::Test
{
protected:
    // Google Test builds a new fixture object for each test, so every test has a capture of its
    // own.
    ProtocolLogCapture log;
};

const char* const kSmile = "\xF0\x9F\x98\x80"; // U+1F600, outside the BMP

} // namespace

TEST_F(ServiceEventTest, ServiceListFromFixturesPrettyAndCompact)
{
    const struct
    {
        const char* fixture;
        std::string rows;
    } cases[] = {
        {"ServiceListEvent.xml", std::string("s-101|+4930123456|Kundendienst Süd ") + kSmile +
                                     "|acd|700|12a|open|chat|1; s-102||Hotline|||||-|3; s-103|||||||-|2"},
        {"ServiceListEvent-empty.xml", ""},
    };
    for (const auto& c : cases) {
        const std::string pretty = fixtureFile(std::string("events/") + c.fixture);
        // Both layouts are held to the same expected rows: whitespace between elements must not
        // change the result.
        for (const std::string& xml : {pretty, compactXml(pretty)}) {
            EXPECT_EQ(parseServices(xml), std::make_pair(true, c.rows)) << xml;
        }
    }
}

// The rows read are the smaller of the count and the rows present: 3 over two rows gives both, 1
// gives s0 alone, -4 or "x" gives none. A usable root with a non-empty attribute is delivered even
// with no rows, while a missing or empty attribute is not.
TEST_F(ServiceEventTest, ServiceListRowCountNeverInventsRows)
{
    const struct
    {
        std::string xml;
        bool ok;
        const char* rows;
    } cases[] = {
        // The count bounds nothing: absurd counts read the rows present.
        {serviceList(" rowCount=\"2147483647\"", 2), true, "s0|||||||-|1; s1|||||||-|1"},
        {serviceList(" rowCount=\"99999999999\"", 2), true, "s0|||||||-|1; s1|||||||-|1"},
        {serviceList(" rowCount=\"3\"", 2), true, "s0|||||||-|1; s1|||||||-|1"},
        {serviceList(" rowCount=\"1\"", 2), true, "s0|||||||-|1"},
        {serviceList(" rowCount=\"-4\"", 2), true, ""},
        {serviceList(" rowCount=\"0\"", 2), true, ""},
        {serviceList(" rowCount=\"x\"", 2), true, ""},
        {serviceList(" rowCount=\"5\"", 0), true, ""},
        // No count at all: not delivered.
        {serviceList("", 2), false, ""},
        {serviceList(" rowCount=\"\"", 2), false, ""},
        {"no xml", false, ""},
        {"<ServiceListEvent rowCount=\"1\"", false, ""},
        {"<ServiceListEvent xmlns=\"urn:x\" rowCount=\"1\"><Service/></ServiceListEvent>", false, ""},
        {"<ServiceList rowCount=\"1\"><Service/></ServiceList>", false, ""},
        // Nested rows count too; words are matched exactly.
        {"<ServiceListEvent rowCount=\"3\"><Group><Service type=\"deleted\"><serviceId>n</serviceId></Service>"
         "</Group><Service type=\"Added\"><serviceId>t</serviceId><canChat> true</canChat></Service>"
         "<Service type=\"changed\"/></ServiceListEvent>",
         true, "n|||||||-|2; t|||||||-|0; |||||||-|3"},
        // Only elements are read: whitespace, comments and CDATA are no fields.
        {"<ServiceListEvent rowCount=\"1\">\n\t<Service>\n\t\t<!-- c --><serviceId>a</serviceId>\n\t\t<![CDATA[x]]>"
         "<serviceId>b</serviceId>\n\t</Service>\n</ServiceListEvent>",
         true, "b|||||||-|0"},
    };
    for (const auto& c : cases) {
        // The std::string makes this the same pair type as the one parseServices returns.
        EXPECT_EQ(parseServices(c.xml), std::make_pair(c.ok, std::string(c.rows))) << c.xml;
    }
}

TEST_F(ServiceEventTest, ServiceListLogsCountMismatchAndMissingRoot)
{
    parseServices(serviceList(" rowCount=\"2147483647\"", 2));
    // The line is logged with the count as given and the rows really found.
    EXPECT_EQ(log.sink().count("ServiceListEvent rowCount=2147483647 rows=2"), 1u);
    parseServices(serviceList(" rowCount=\"2\"", 2));
    // Searches for the bare prefix without clearing first. The total stays at 1 because a count of
    // 2 over two rows adds no line.
    EXPECT_EQ(log.sink().count("ServiceListEvent rowCount="), 1u);
    // A present root without the attribute is silent; no root says so.
    parseServices(serviceList("", 1));
    EXPECT_EQ(log.sink().count("Can't find attribute"), 0u);
    parseServices("<ServiceListEvent xmlns=\"urn:x\" rowCount=\"1\"/>");
    EXPECT_EQ(log.sink().count("Can't find attribute for node=/ServiceListEvent"), 1u);
}

TEST_F(ServiceEventTest, ServiceInfoOutsideTheNodeSetIsDefault)
{
    // Declared before the holders so that it is destroyed after them: the node sets point at nodes
    // that the document owns.
    const XmlDocument document(serviceList(" rowCount=\"1\"", 1));
    const XPathObjectHolder rows("//Service", document.context());
    const XPathObjectHolder none("//Nothing", document.context());
    EXPECT_EQ(describe(readServiceInfo(rows.get(), 0)), "s0|||||||-|1");
    // With one row in the set, index 1 is just past the end and -1 is before it. The other two
    // pairs are a search that matched nothing and a null result pointer.
    for (const auto& [nodes, index] : {std::make_pair(rows.get(), 1), std::make_pair(rows.get(), -1),
                                       std::make_pair(none.get(), 0), std::make_pair(xmlXPathObjectPtr(), 0)}) {
        EXPECT_EQ(describe(readServiceInfo(nodes, index)), "|||||||-|0") << index;
    }
}

TEST_F(ServiceEventTest, ServicePresenceReadsRootAttributes)
{
    const std::string fixture = fixtureFile("events/agentPresence.xml");
    const struct
    {
        std::string xml;
        const char* roleId;
        const char* status;
        // Two lines when the root is not found, one each for roleId and status. A root that merely
        // lacks status logs none, and neither does a text that is not XML.
        size_t missLines;
    } cases[] = {
        {fixture, "r-17", "Ready", 0},
        {"<agentPresence\n    roleId=\"r-1\">\n</agentPresence>", "r-1", "", 0},
        {std::string("<agentPresence roleId=\"") + kSmile + "\" status=\"Pause\"><status>x</status></agentPresence>",
         kSmile, "Pause", 0},
        // Defaults, still delivered.
        {"not xml", "", "", 0},
        {"<agentPresence xmlns=\"urn:x\" roleId=\"r\" status=\"s\"/>", "", "", 2},
        {"<AgentPresence roleId=\"r\" status=\"s\"/>", "", "", 2},
    };
    for (const auto& c : cases) {
        // Each case counts its own lines only, so those of the case before must go.
        log.sink().clear();
        ServicePresenceEvent event;
        // Delivered in every case, even for text that is no XML. The fields then stay empty.
        EXPECT_TRUE(event.parse(c.xml)) << c.xml;
        EXPECT_EQ(event.params().roleId, c.roleId) << c.xml;
        EXPECT_EQ(event.params().status, c.status) << c.xml;
        EXPECT_EQ(log.sink().count("Can't find attribute for node=/agentPresence"), c.missLines) << c.xml;
    }
}

TEST_F(ServiceEventTest, ForcedLogoutReasons)
{
    const std::string fixture = fixtureFile("events/AgentForcedLogoutEvent.xml");
    const struct
    {
        std::string xml;
        std::string groupNames;
        // "auto" gives 1. "unknown", a word in another case such as "Auto" and a missing element
        // all give 0.
        int32_t reason;
    } cases[] = {
        {fixture, std::string("Vertrieb Nord, Support ") + kSmile, 2},
        {compactXml(fixture), std::string("Vertrieb Nord, Support ") + kSmile, 2},
        {"<AgentForcedLogoutEvent><reason>auto</reason></AgentForcedLogoutEvent>", "", 1},
        {"<AgentForcedLogoutEvent><reason>unknown</reason></AgentForcedLogoutEvent>", "", 0},
        {"<AgentForcedLogoutEvent><reason>Auto</reason></AgentForcedLogoutEvent>", "", 0},
        {"<AgentForcedLogoutEvent><groupNames>a,b</groupNames></AgentForcedLogoutEvent>", "a,b", 0},
        {"no xml", "", 0},
        {"<AgentForcedLogoutEvent xmlns=\"urn:x\"><reason>auto</reason></AgentForcedLogoutEvent>", "", 0},
    };
    for (const auto& c : cases) {
        AgentForceLogoutEvent event;
        EXPECT_TRUE(event.parse(c.xml)) << c.xml;
        EXPECT_EQ(event.params().groupNames, c.groupNames) << c.xml;
        EXPECT_EQ(event.params().reason, c.reason) << c.xml;
    }
    // Some cases above lack an element too and would add to the exact counts below.
    log.sink().clear();
    AgentForceLogoutEvent none;
    none.parse("<AgentForcedLogoutEvent/>");
    EXPECT_EQ(log.sink().count("Can't find value for node=/AgentForcedLogoutEvent/groupNames"), 1u);
    EXPECT_EQ(log.sink().count("Can't find value for node=/AgentForcedLogoutEvent/reason"), 1u);
}

TEST_F(ServiceEventTest, CallGroupMembersFromFixturesAndBadInputs)
{
    using Parse = std::pair<bool, std::string> (*)(const std::string&);
    // The three instantiations have one signature, so plain function pointers let a single table
    // mix the event types.
    const Parse members = parseGroup<CallGroupMembersEvent>;
    const Parse deleted = parseGroup<CallGroupMembersDeletedEvent>;
    const Parse status = parseGroup<CallGroupMembersStatusEvent>;
    const auto fixture = [](const char* name) { return fixtureFile(std::string("events/") + name); };
    const struct
    {
        Parse run;
        std::string xml;
        bool ok;
        std::string result;
    } cases[] = {
        {members, fixture("CallGroupMembersAddedEvent.xml"), true, "cg-5: u-1|2|SCH; u-2|7|---"},
        {members, fixture("CallGroupMembersUpdatedEvent.xml"), true, "cg-5: u-2|1|--H"},
        {deleted, fixture("CallGroupMembersDeletedEvent.xml"), true, std::string("cg-5: u-1; u-9; ü-") + kSmile},
        {status, fixture("CallGroupMembersStatusChangedEvent.xml"), true, "cg-5: u-1|in; u-2|out"},
        // Every "Agent" is a member, also one without "userId"; saturating priorities.
        {members,
         "<E><groupId>g</groupId><Agents><Agent><priority>99999999999</priority></Agent>"
         "<Agent><priority>-4</priority><userId>a</userId><userId>b</userId></Agent></Agents></E>",
         true, "g: |2147483647|---; b|-4|---"},
        {status, "<E><groupId>g</groupId><Agents><Agent><loggedIn>True</loggedIn></Agent></Agents></E>", true,
         "g: |out"},
        // A group without members is delivered; only "Agent" under "Agents" counts.
        {members, "<E><groupId>g</groupId></E>", true, "g: "},
        {deleted, "<E><groupId>g</groupId><Agent><userId>x</userId></Agent><Agents><Other/></Agents></E>", true, "g: "},
        // The first "groupId" anywhere, in document order.
        {status,
         "<E><Agents><Agent><groupId>inner</groupId><userId>u</userId></Agent></Agents><groupId>outer</groupId></E>",
         true, "inner: u|out"},
        // No group: not delivered, whatever the members.
        {members, "<E><Agents><Agent><userId>u</userId></Agent></Agents></E>", false, ": u|0|---"},
        {deleted, "<E><groupId></groupId><Agents><Agent><userId>u</userId></Agent></Agents></E>", false, ": u"},
        {status, "no xml", false, ": "},
        {members, "<E><groupId>g</groupId>", false, ": "},
        {deleted, "<E xmlns=\"urn:x\"><groupId>g</groupId><Agents><Agent><userId>u</userId></Agent></Agents></E>",
         false, ": "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(c.xml), std::make_pair(c.ok, c.result)) << c.xml;
        // A line break marks a text with layout worth removing. The inline texts have none and run
        // once.
        if (c.xml.find('\n') != std::string::npos) {
            EXPECT_EQ(c.run(compactXml(c.xml)), std::make_pair(c.ok, c.result)) << "compact: " << c.xml;
        }
    }
    // The cases without a group have already logged this same miss.
    log.sink().clear();
    members("<E/>");
    EXPECT_EQ(log.sink().count("Can't find value for node=//groupId"), 1u);
}

TEST_F(ServiceEventTest, MemberPermissionsReadOneChild)
{
    const XmlDocument document("<Agent>text<canCall>true</canCall><isSupervisor>true</isSupervisor>"
                               "<priority>3</priority><canChat>yes</canChat><other>true</other></Agent>");
    const XPathObjectHolder agent("/Agent", document.context());
    // Stops the test here, since the loop below dereferences the node.
    ASSERT_NE(agent.node(0), nullptr);
    CallGroupMember member;
    // Hands over every child, including the leading text node and the unrelated <other>. Each call
    // may set one field and must leave the others alone, so the member fills up over the loop.
    for (const xmlNode* child = agent.node(0)->children; child; child = child->next) {
        EXPECT_TRUE(parseCallGroupMemberPermissions(child, &member));
    }
    // "yes" is not "true", so canChat stays unset while the other two flags and the priority are
    // taken.
    EXPECT_EQ(describe(member), "|3|SC-");
    // A null child or a null target is refused with false, unlike a child that is simply of no
    // interest.
    EXPECT_FALSE(parseCallGroupMemberPermissions(nullptr, &member));
    EXPECT_FALSE(parseCallGroupMemberPermissions(agent.node(0), nullptr));
}
