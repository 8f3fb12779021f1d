/*
 * Sends event frames from a fake server through a real connection and checks what arrives in the
 * handler slots. A test fills a CstaHandlerTable, passes it to connect and only then sends frames,
 * some from fixture files and some written inline. The handlers turn the parsed values into
 * strings and put them into deliveries. The test waits for the expected number of them and
 * compares the whole sequence, so a wrong value or a changed order fails. The log is examined
 * after that wait, for rejected frames and for masked passwords.
 */
#include "ConnectorTestSupport.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"

#include <string>
#include <vector>

namespace {

// The service, call-group, logout, log, emergency and queue events through
// the real connection.
class ServiceDelivery : public EventDeliveryTest
{
protected:
    // The ASSERT macros return from this helper only. After a failure the calling test goes on
    // with its next line, so a missing fixture also shows up later as a missing delivery.
    void sendFixture(const char* name)
    {
        const std::string body = fixtureFile(std::string("events/") + name);
        ASSERT_FALSE(body.empty()) << name;
        ASSERT_TRUE(server->sendEvent(body)) << name;
    }
};

// The primary template is declared without a body, so a member type that has no specialization
// below fails at link time. An event without members gives an empty string, which still shows up
// in the delivery as a tag and group with nothing after them.
template <typename T> std::string firstMember(const CallGroupMembersEventData<T>& data);

template <> std::string firstMember(const CallGroupMembersEventData<CallGroupMember>& data)
{
    return data.members.empty() ? "" : data.members.front().userId;
}

// Here the members are the ids themselves, not structures with a userId.
template <> std::string firstMember(const CallGroupMembersEventData<std::string>& data)
{
    return data.members.empty() ? "" : data.members.front();
}

template <> std::string firstMember(const CallGroupMembersEventData<CallGroupMemberStatus>& data)
{
    return data.members.empty() ? "" : data.members.front().userId;
}

// The new device password of the DevicePswChanged fixture, as parsed.
const std::string kDevicePassword = "Geheim-7<x>\xC3\xBC\xF0\x9F\x98\x80";

} // namespace

TEST_F(ServiceDelivery, EachRootReachesItsSlotAndRejectedFramesAreLogged)
{
    CstaHandlerTable table;
    // The leading number tells the slots apart in the expected list. Three services with s-101
    // first give "120:3:s-101"; an empty list would give "120:0:", because front() must not be
    // called on it.
    table.slot<EventSlot::ServiceList>() = [&](const ServiceListParams& services) {
        deliveries.put("120:" + std::to_string(services.size()) + ":" +
                       (services.empty() ? "" : services.front().serviceId));
    };
    table.slot<EventSlot::AgentPresence>() = [&](const ServicePresenceParams& p) {
        deliveries.put("121:" + p.roleId + ":" + p.status);
    };
    table.slot<EventSlot::AgentForcedLogout>() = [&](const AgentForceLogoutParams& p) {
        deliveries.put("123:" + std::to_string(p.reason));
    };
    table.slot<EventSlot::CallGroupMembersAdded>() = [&](const CallGroupMembersEventData<CallGroupMember>& d) {
        deliveries.put("124:" + d.groupId + ":" + firstMember(d));
    };
    table.slot<EventSlot::CallGroupMembersUpdated>() = [&](const CallGroupMembersEventData<CallGroupMember>& d) {
        deliveries.put("125:" + d.groupId + ":" + firstMember(d));
    };
    table.slot<EventSlot::CallGroupMembersDeleted>() = [&](const CallGroupMembersEventData<std::string>& d) {
        deliveries.put("126:" + d.groupId + ":" + firstMember(d));
    };
    table.slot<EventSlot::CallGroupMembersStatusChanged>() =
        [&](const CallGroupMembersEventData<CallGroupMemberStatus>& d) {
            deliveries.put("127:" + d.groupId + ":" + firstMember(d));
        };
    table.slot<EventSlot::Logout>() = [&](const LogoutParams& p) { deliveries.put("112:" + std::to_string(p.mode)); };
    table.slot<EventSlot::DevicePswChanged>() = [&](const _PswChanged& p) {
        // Puts the result of the comparison, not the password, so the expected list needs only a
        // fixed word.
        deliveries.put(std::string("118:") + (p.newPsw == kDevicePassword ? "password" : "wrong"));
    };
    table.slot<EventSlot::UpdateLog>() = [&](const _UpdateLogParams& p) {
        deliveries.put("56:" + std::to_string(p.logSizeMb) + ":" + std::to_string(p.groups.size()));
    };
    table.slot<EventSlot::EmergencyCall>() = [&](const EmergencyCall& e) {
        deliveries.put("50:" + e.deviceID + ":" + (e.success ? "ok" : "failed"));
    };
    table.slot<EventSlot::QueueMonitorGroupSessionsUpdate>() = [&](const QueueMonitorChanges& q) {
        deliveries.put("133:" + q.groupId + ":" + std::to_string(q.addedCalls.size()));
    };
    connect(table);

    sendFixture("ServiceListEvent.xml");
    // Rejected by their classes: no "rowCount", no "groupId", a call without session.
    ASSERT_TRUE(server->sendEvent("<ServiceListEvent><Service/></ServiceListEvent>"));
    ASSERT_TRUE(server->sendEvent("<CallGroupMembersAddedEvent><Agents/></CallGroupMembersAddedEvent>"));
    // The three rejected frames go out between accepted ones. They add nothing to deliveries, and
    // the events after them show that the connection still delivers.
    ASSERT_TRUE(server->sendEvent("<QueueMonitorGroupSessionsUpdate><groupId>g</groupId><updateData><removedCalls>"
                                  "<call/></removedCalls></updateData></QueueMonitorGroupSessionsUpdate>"));
    // The order of the names matters: the expected list below has the same order.
    for (const char* name :
         {"agentPresence.xml", "AgentForcedLogoutEvent.xml", "CallGroupMembersAddedEvent.xml",
          "CallGroupMembersUpdatedEvent.xml", "CallGroupMembersDeletedEvent.xml",
          "CallGroupMembersStatusChangedEvent.xml", "Logout.xml", "DevicePswChanged.xml", "UpdateLogEvent.xml",
          "EmergencyCallEvent-failed.xml", "QueueMonitorGroupSessionsUpdate.xml"}) {
        sendFixture(name);
    }
    // One service list and eleven fixtures from the loop make 12.
    ASSERT_TRUE(deliveries.waitFor(12));
    EXPECT_EQ(deliveries.values(),
              (std::vector<std::string>{"120:3:s-101", "121:r-17:Ready", "123:2", "124:cg-5:u-1", "125:cg-5:u-2",
                                        "126:cg-5:u-1", "127:cg-5:u-1", "112:4", "118:password", "56:50:2",
                                        "50:4712:failed", "133:cg-5:1"}));
    // The shorter text is also a prefix of "parseEventWith", so its count includes those lines
    // too. Subtracting them leaves the parseEvent lines alone: with 5 matches of which 2 are
    // parseEventWith, the result is 3.
    EXPECT_EQ(log.count("Can't parse Connector::parseEvent") - log.count("Can't parse Connector::parseEventWith"), 3u);
}

TEST_F(ServiceDelivery, DevicePasswordReachesItsSlotButNeverTheLog)
{
    CstaHandlerTable table;
    table.slot<EventSlot::DevicePswChanged>() = [&](const _PswChanged& p) { deliveries.put(p.newPsw); };
    connect(table);
    sendFixture("DevicePswChanged.xml");
    ASSERT_TRUE(server->sendEvent("<DevicePswChanged><NewPsw>Zweites-Geheimnis</NewPsw></DevicePswChanged>"));
    ASSERT_TRUE(deliveries.waitFor(2));
    // The fixture's password holds angle brackets and non-ASCII bytes, so equality also shows that
    // unescaping and encoding leave it intact.
    EXPECT_EQ(deliveries.values(), (std::vector<std::string>{kDevicePassword, "Zweites-Geheimnis"}));
    // Both frames were logged as received, with the password starred out.
    EXPECT_EQ(log.count("Async Response <9999> - "), 2u);
    // The star must follow the opening tag directly, once for each of the two frames.
    EXPECT_EQ(log.count("<NewPsw>*"), 2u);
    // Goes through the recorded messages one by one, not just the lines for received frames.
    // "Geheim" occurs in both passwords, and "Zweites" covers the start of the second one.
    for (const std::string& line : log.messages()) {
        EXPECT_EQ(line.find("Geheim"), std::string::npos) << line;
        EXPECT_EQ(line.find("Zweites"), std::string::npos) << line;
    }
}
