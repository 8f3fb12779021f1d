/*
 * Checks that the group-conference and group-activity roots arrive at slots 87 to 93 with their
 * fields read. Each handler puts its slot number and a key field into the inherited deliveries
 * mailbox, and the test compares the whole list, so a wrong slot, a wrong value and a wrong order
 * all show up. One malformed event is sent among the good ones to show that a rejected frame does
 * not end delivery.
 */
#include "ConnectorTestSupport.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"

#include <string>
#include <vector>

namespace {

class ChatGroupConferenceDelivery : public EventDeliveryTest
{
};

} // namespace

TEST_F(ChatGroupConferenceDelivery, EachRootReachesItsSlot)
{
    CstaHandlerTable table;
    table.slot<EventSlot::ImGroupConferenceChanged>() = [&](const ImGroupConferenceChangedParams& p) {
        deliveries.put("87:" + p.confId + ":" + std::to_string(p.highBitrate));
    };
    table.slot<EventSlot::ImGroupConfParticipAdded>() = [&](const ImGroupConfParticipChangedParams& p) {
        deliveries.put("88:" + p.id + ":" + (p.mute ? "muted" : "talking"));
    };
    table.slot<EventSlot::ImGroupConfParticipUpdated>() = [&](const ImGroupConfParticipChangedParams& p) {
        deliveries.put("89:" + p.id + ":" + (p.mute ? "muted" : "talking"));
    };
    table.slot<EventSlot::ImGroupConfParticipRemoved>() = [&](const ImGroupConfSimpleParticipParams& p) {
        deliveries.put("90:" + p.id);
    };
    table.slot<EventSlot::ImGroupConfParticipants>() = [&](const ImGroupConfParticipantsParams& p) {
        deliveries.put("91:" + std::to_string(p.participants.size()));
    };
    table.slot<EventSlot::ImGroupConfSpeakerChanged>() = [&](const ImGroupConfSimpleParticipParams& p) {
        deliveries.put("92:" + p.id);
    };
    // Both the request and its confId can be absent, so each is tested before it is used. The
    // plain activity fixture gives "93:3:-", the one with a request "93:7:c-9001".
    table.slot<EventSlot::ImGroupActivity>() = [&](const ImGroupActivity& p) {
        deliveries.put("93:" + std::to_string(p.type) + ":" +
                       (p.request && p.request->confId ? *p.request->confId : std::string("-")));
    };
    connect(table);

    for (const char* fixture :
         {"ImGroupConferenceChanged.xml", "ImGroupConfParticipAdded.xml", "ImGroupConfParticipUpdated.xml",
          "ImGroupConfParticipRemoved.xml", "ImGroupConfParticipantsEvent.xml", "ImGroupConfSpeakerChanged.xml",
          "ImGroupActivityEvent.xml", "ImGroupActivityEvent-request.xml"}) {
        const std::string xml = fixtureFile(std::string("events/") + fixture);
        ASSERT_FALSE(xml.empty()) << fixture;
        ASSERT_TRUE(server->sendEvent(xml)) << fixture;
    }
    // Rejected by its class: logged, not delivered, and delivery goes on.
    ASSERT_TRUE(
        server->sendEvent("<ImGroupActivityEvent groupId=\"g\" userId=\"u\" userType=\"user\" type=\"VideoStop\"/>"));
    // Sent after the rejected event: its "92:p-8" at the end of the list is the proof that later
    // frames still arrive.
    ASSERT_TRUE(server->sendEvent("<ImGroupConfSpeakerChanged><id>p-8</id></ImGroupConfSpeakerChanged>"));

    // Eight fixtures and the speaker change above make nine; the rejected event adds none.
    ASSERT_TRUE(deliveries.waitFor(9));
    EXPECT_EQ(deliveries.values(),
              (std::vector<std::string>{"87:c-9001:2500", "88:p-3:muted", "89:p-3:talking", "90:p-3", "91:3", "92:p-7",
                                        "93:3:-", "93:7:c-9001", "92:p-8"}));
    // Exactly one line: the rejected event must be logged, and none of the fixtures may cause
    // another.
    EXPECT_EQ(log.count("Can't parse Connector::parseEvent"), 1u);
}
