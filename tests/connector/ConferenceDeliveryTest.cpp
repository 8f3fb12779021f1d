/*
 * Checks delivery of the conference, screen-sharing and video-room events, and that the tokens
 * some of them carry stay out of the log. Both tests use the same recording table, whose handlers
 * write the slot number and a key field into the inherited deliveries mailbox. The first sends one
 * fixture for each slot of that table and compares the strings in the order sent. The second sends
 * token events only and then looks at the log as well, where the ids must be readable and the
 * tokens must not.
 */
#include "ConnectorTestSupport.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"

#include <string>
#include <vector>

namespace {

// The handlers capture this and no locals, because they run long after recordingTable has
// returned; what they write to belongs to the fixture object.
class ConferenceDelivery : public EventDeliveryTest
{
protected:
    // Every slot of the conference, screen-sharing and video-room roots, each
    // putting its number and the record's key field.
    CstaHandlerTable recordingTable()
    {
        CstaHandlerTable table;
        table.slot<EventSlot::ScreenSharingToken>() = [this](const ScreenSharingTokenParams& p) {
            deliveries.put("74:" + p.token_string);
        };
        table.slot<EventSlot::VideoRoomCreated>() = [this](const AsyncVideoRoomParams& p) {
            deliveries.put("75:" + p.videoRoomId + "/" + p.janusToken);
        };
        // The four screen-sharing slots get a pointer to one shared record type, so only the slot
        // number in the string tells start from stop and the group events from the others.
        table.slot<EventSlot::StartScreenSharing>() = [this](const ScreenSharingParams* p) {
            deliveries.put("76:" + p->sessionId);
        };
        table.slot<EventSlot::StopScreenSharing>() = [this](const ScreenSharingParams* p) {
            deliveries.put("77:" + p->sessionId);
        };
        table.slot<EventSlot::ImGroupStartScreenSharing>() = [this](const ScreenSharingParams* p) {
            deliveries.put("78:" + p->sessionId);
        };
        table.slot<EventSlot::ImGroupStopScreenSharing>() = [this](const ScreenSharingParams* p) {
            deliveries.put("79:" + p->sessionId);
        };
        table.slot<EventSlot::ConfServerInfo>() = [this](const ConfServerInfoParams& p) {
            deliveries.put("100:" + p.extension);
        };
        table.slot<EventSlot::ConfAdd>() = [this](const ConfChangedParams& p) {
            // The conference's own confId needs toUtf8 before it can be joined to the string,
            // unlike the confId of the delete, start, expiry and end records.
            deliveries.put("101:" + toUtf8(p.conf.confId));
        };
        table.slot<EventSlot::ConfUpd>() = [this](const ConfChangedParams& p) {
            deliveries.put("102:" + toUtf8(p.conf.confId));
        };
        table.slot<EventSlot::ConfDel>() = [this](const ConfDeletedParams& p) { deliveries.put("103:" + p.confId); };
        table.slot<EventSlot::ConfAddParticip>() = [this](const ParticipChangedParams& p) {
            deliveries.put("104:" + p.id);
        };
        table.slot<EventSlot::ConfUpdParticip>() = [this](const ParticipChangedParams& p) {
            deliveries.put("105:" + p.id);
        };
        table.slot<EventSlot::ConfDelParticip>() = [this](const DelParticipParams& p) {
            deliveries.put("106:" + p.id);
        };
        table.slot<EventSlot::ConfStarted>() = [this](const ConfIdParams& p) { deliveries.put("107:" + p.confId); };
        table.slot<EventSlot::ConfExpired>() = [this](const ConfIdParams& p) { deliveries.put("108:" + p.confId); };
        // Records the remaining time instead of an id, so the fixture's startIn of 120 gives
        // "109:120".
        table.slot<EventSlot::ConfAboutStart>() = [this](const ConfAboutToStartParams& p) {
            deliveries.put("109:" + std::to_string(p.startIn));
        };
        table.slot<EventSlot::ConfEnded>() = [this](const ConfEndedParams& p) { deliveries.put("110:" + p.confId); };
        return table;
    }
};

} // namespace

TEST_F(ConferenceDelivery, EachRootReachesItsSlot)
{
    connect(recordingTable());
    // Each fixture stands beside the string its handler must produce. A new slot needs a handler
    // in recordingTable and a row here.
    const struct
    {
        const char* fixture;
        const char* delivered;
    } cases[] = {
        {"ScreenSharingTokenEvent.xml", "74:sst-3f9a7c21e5d04b6a"},
        {"VideoRoomCreatedEvent.xml", "75:vr-1234/jt-7d1e0b99c4"},
        {"StartScreenSharingEvent.xml", "76:ss-77"},
        {"StopScreenSharingEvent.xml", "77:ss-77"},
        {"ImGroupStartScreenSharingEvent.xml", "78:ss-78"},
        {"ImGroupStopScreenSharingEvent.xml", "79:ss-78"},
        {"ConfServerInfoEvent.xml", "100:7000"},
        {"ConfAddEvent.xml", "101:c-41"},
        {"ConfUpdEvent.xml", "102:c-41"},
        {"ConfDelEvent.xml", "103:c-41"},
        {"ConfAddParticipEvent.xml", "104:p-7"},
        // Its name holds "ConfAddParticipEvent"; it still goes to the update slot, fully read.
        {"ConfUpdParticipEvent.xml", "105:p-8"},
        {"ConfDelParticipEvent.xml", "106:p-7"},
        {"ConfStartedEvent.xml", "107:c-41"},
        {"ConfExpiredEvent.xml", "108:c-40"},
        {"ConfAboutStartEvent.xml", "109:120"},
        {"ConfEndedEvent.xml", "110:c-41"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const std::string body = fixtureFile(std::string("events/") + c.fixture);
        ASSERT_FALSE(body.empty()) << c.fixture;
        ASSERT_TRUE(server->sendEvent(body)) << c.fixture;
        // Collected while sending, so the final comparison checks the order of arrival as well as
        // the content.
        expected.push_back(c.delivered);
    }
    ASSERT_TRUE(deliveries.waitFor(expected.size()));
    EXPECT_EQ(deliveries.values(), expected);
    EXPECT_FALSE(log.contains("Can't parse"));
}

// The tokens reach their slots, while every log line of the frames, the
// received-frame lines included, shows them masked.
TEST_F(ConferenceDelivery, TokensReachTheirSlotsButNeverTheLog)
{
    connect(recordingTable());
    // Each kind of token event is sent twice, from its fixture and as a literal without whitespace
    // between its elements, so masking is checked on both with different tokens.
    const std::string compact =
        "<ScreenSharingTokenEvent><token_string>sst-compact-0042</token_string></ScreenSharingTokenEvent>";
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/ScreenSharingTokenEvent.xml")));
    ASSERT_TRUE(server->sendEvent(compact));
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/VideoRoomCreatedEvent.xml")));
    ASSERT_TRUE(server->sendEvent("<VideoRoomCreatedEvent><videoRoomId>vr-9</videoRoomId><janusToken>jt-compact-0043"
                                  "</janusToken></VideoRoomCreatedEvent>"));
    // All four frames must have been delivered before the log is searched; a search made earlier
    // could miss a token that is logged later.
    ASSERT_TRUE(deliveries.waitFor(4));
    // The slots get the real tokens: masking applies to the log text and must not change the
    // delivered records.
    EXPECT_EQ(deliveries.values(), (std::vector<std::string>{"74:sst-3f9a7c21e5d04b6a", "74:sst-compact-0042",
                                                             "75:vr-1234/jt-7d1e0b99c4", "75:vr-9/jt-compact-0043"}));
    // The frames were logged, the ids beside the tokens included.
    EXPECT_TRUE(log.contains("<videoRoomId>vr-1234</videoRoomId>"));
    // This and the check above keep the loop below meaningful: with nothing logged at all, looking
    // for the tokens would find none and pass.
    EXPECT_TRUE(log.contains("<token_counter>12</token_counter>"));
    // These are the four tokens sent above; a token added to the frames has to be added here too,
    // or its masking goes unchecked.
    for (const char* token : {"sst-3f9a7c21e5d04b6a", "sst-compact-0042", "jt-7d1e0b99c4", "jt-compact-0043"}) {
        EXPECT_FALSE(log.contains(token)) << token;
    }
}
