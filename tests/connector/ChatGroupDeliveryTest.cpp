/*
 * Sends chat-group and web-user events through a real connection and checks that each lands in its
 * own slot with its ids read. The handlers write slot number and key fields into the inherited
 * deliveries mailbox, and the tests compare the strings in the order sent. A second test sends a
 * group list whose stated count is far larger than its content.
 */
#include "ConnectorTestSupport.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"

#include <string>
#include <vector>

namespace {

class ChatGroupDelivery : public EventDeliveryTest
{
};

} // namespace

TEST_F(ChatGroupDelivery, EveryChatGroupRootReachesItsSlot)
{
    CstaHandlerTable table;
    table.slot<EventSlot::ImGroupUpdated>() = [&](const ImGroupUpdatedParams& p) { deliveries.put("80:" + p.groupId); };
    table.slot<EventSlot::ImGroupRemoved>() = [&](const ImGroupRemovedParams& p) { deliveries.put("81:" + p.groupId); };
    // This slot passes a pointer to the base record, so the cast checks that the object behind it
    // is the one for an added user. Another type would put "?" in place of the group id and fail
    // the comparison instead of being read wrongly.
    table.slot<EventSlot::ImGroupUserAdded>() = [&](const ImGroupUserParams* p) {
        const auto* added = dynamic_cast<const ImGroupUserAddedParams*>(p);
        deliveries.put("82:" + p->userId + "@" + (added ? added->group.groupId : "?"));
    };
    // Same check as for the added user, but this record holds groupId directly, not inside a
    // group.
    table.slot<EventSlot::ImGroupUserUpdated>() = [&](const ImGroupUserParams* p) {
        const auto* updated = dynamic_cast<const ImGroupUserUpdatedParams*>(p);
        deliveries.put("83:" + p->userId + "@" + (updated ? updated->groupId : "?"));
    };
    table.slot<EventSlot::ImGroupUserRemoved>() = [&](const ImGroupUserRemovedParams& p) {
        deliveries.put("84:" + p.userId + "@" + p.groupId);
    };
    table.slot<EventSlot::ImGroups>() = [&](const ImGroupsParams& p) {
        deliveries.put("85:" + p.userId + "/" + std::to_string(p.groups.size()));
    };
    table.slot<EventSlot::ImGroupUsers>() = [&](const ImGroupUsersParams& p) {
        deliveries.put("86:" + p.groupId + "/" + std::to_string(p.users.size()));
    };
    table.slot<EventSlot::ImHistoryGroupUpToDate>() = [&](const GroupIdParam& p) {
        deliveries.put("115:" + p.groupId);
    };
    table.slot<EventSlot::ImGroupUsersUpToDate>() = [&](const GroupIdParam& p) { deliveries.put("117:" + p.groupId); };
    table.slot<EventSlot::WcGroupsReplies>() = [&](const WcGroupsReplies& p) {
        deliveries.put("128:" + p.groupId + "/" + std::to_string(p.replies.size()));
    };
    // The four user slots share one record type, so the type cannot tell them apart. The recorded
    // eventPath can: it names the root the record was read from, as in "129:/WcUserAdded".
    table.slot<EventSlot::WcUserAdded>() = [&](const WcUserParams& p) { deliveries.put("129:" + p.eventPath); };
    table.slot<EventSlot::WcUserRemoved>() = [&](const WcUserParams& p) { deliveries.put("130:" + p.eventPath); };
    table.slot<EventSlot::ExtWebUserAdded>() = [&](const WcUserParams& p) { deliveries.put("131:" + p.eventPath); };
    table.slot<EventSlot::ExtWebUserRemoved>() = [&](const WcUserParams& p) {
        deliveries.put("132:" + p.eventPath + "/" + p.roomId);
    };
    connect(table);

    // The order here must match the expected list below, since the strings are compared by
    // position.
    const char* files[] = {
        "ImGroupUpdated.xml",       "ImGroupRemoved.xml",       "ImGroupUserAdded.xml",  "ImGroupUserUpdated.xml",
        "ImGroupUserRemoved.xml",   "ImGroupsEvent.xml",        "ImGroupUsersEvent.xml", "imHistoryGroupUpToDate.xml",
        "imGroupUsersUpToDate.xml", "WcGroupsRepliesEvent.xml", "WcUserAdded.xml",       "WcUserRemoved.xml",
        "extWebUserAdded.xml",      "extWebUserRemoved.xml"};
    for (const char* file : files) {
        const std::string xml = fixtureFile(std::string("events/") + file);
        ASSERT_FALSE(xml.empty()) << file;
        ASSERT_TRUE(server->sendEvent(xml)) << file;
    }
    // One delivery for each file, so the wait follows the array when a fixture is added; the
    // expected list needs its new string too.
    ASSERT_TRUE(deliveries.waitFor(std::size(files)));
    EXPECT_EQ(deliveries.values(),
              (std::vector<std::string>{"80:g-1042", "81:g-1042", "82:u-305@g-1042", "83:u-305@g-1042",
                                        "84:u-305@g-1042", "85:u-201/2", "86:g-1042/3", "115:g-1042", "117:g-1043",
                                        "128:g-1042/3", "129:/WcUserAdded", "130:/WcUserRemoved",
                                        "131:/extWebUserAdded", "132:/extWebUserRemoved/room-extWebUserRemoved"}));
}

// The stated rowCount must be passed on as sent, but must not decide how many groups the record
// holds.
TEST_F(ChatGroupDelivery, AbsurdGroupCountDeliversOnlyTheGroupsSent)
{
    CstaHandlerTable table;
    table.slot<EventSlot::ImGroups>() = [&](const ImGroupsParams& p) {
        // Records the stated count beside the real one: two billion announced and one ImGroup sent
        // give "2000000000/1".
        deliveries.put(std::to_string(p.rowCount) + "/" + std::to_string(p.groups.size()));
    };
    connect(table);
    ASSERT_TRUE(server->sendEvent("<ImGroupsEvent rowCount=\"2000000000\" userId=\"u\"><ImGroup><groupId>g</groupId>"
                                  "</ImGroup></ImGroupsEvent>"));
    ASSERT_TRUE(deliveries.waitFor(1));
    EXPECT_EQ(deliveries.values(), std::vector<std::string>{"2000000000/1"});
}
