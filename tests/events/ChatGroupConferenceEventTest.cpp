/*
 * Checks how the events of a group chat conference read their frames: the conference fields they
 * have in common, a single participant, the participant list, a bare participant id, and the
 * activity event with its optional request. Many tests are tables whose rows hold a parse
 * function, made by parsed or conferenceOf, and the record expected from it. An empty optional
 * stands for a refused parse, which keeps it apart from a record that merely holds start values.
 * Fixtures run through bothForms, so the indented and the compact form must give the same result.
 */
#include "CompactXml.h"
#include "protocol/events/ImGroupActivityEvent.h"
#include "protocol/events/ImGroupConferenceChangedEvent.h"
#include "protocol/events/ImGroupConfParticipantsEvent.h"
#include "protocol/events/ImGroupConfParticipChangedEvent.h"
#include "protocol/events/ImGroupConfSimpleParticipEvent.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The record of a parse that succeeded, copied out of the event (which is
// gone by the time the caller looks at it); nothing when parse said no.
template <typename Event> std::optional<typename Event::Params> parsed(const std::string& xml)
{
    // A new event for each call, so nothing carries over from one parse to the next.
    Event event;
    if (!event.parse(xml)) {
        return std::nullopt;
    }
    return event.params();
}

// The conference part of any conference event's record.
using ConferenceReader = std::function<std::optional<ImGroupConferenceChangedParams>(const std::string&)>;
// Gives events with different record types one signature, so they fit in a single table. It
// compiles only for an event whose record can be cast to ImGroupConferenceChangedParams.
template <typename Event> ConferenceReader conferenceOf()
{
    return [](const std::string& xml) -> std::optional<ImGroupConferenceChangedParams> {
        auto record = parsed<Event>(xml);
        if (!record) {
            return std::nullopt;
        }
        // Copies just the conference part into the optional, before the local record is destroyed.
        // Participant fields are cut off and cannot be checked through a ConferenceReader.
        return static_cast<const ImGroupConferenceChangedParams&>(*record);
    };
}

// The pretty fixture and the one-line form the server sends.
std::vector<std::string> bothForms(const std::string& fixture)
{
    const std::string pretty = fixtureFile("events/" + fixture);
    return {pretty, compactXml(pretty)};
}

// Takes four bytes in UTF-8 and a surrogate pair in UTF-16, so a conversion that handles only
// characters up to U+FFFF would show.
const char* const kEmoji = "\xF0\x9F\x98\x80"; // U+1F600, outside the BMP

// Compares field by field without stopping, so one failing case reports all its wrong fields, each
// with the case named by where.
void expectParticipant(const ImGroupConfParticipant& p, const ImGroupConfParticipant& want, const std::string& where)
{
    EXPECT_EQ(p.id, want.id) << where;
    EXPECT_EQ(p.callId, want.callId) << where;
    EXPECT_EQ(p.userId, want.userId) << where;
    EXPECT_EQ(p.name, want.name) << where;
    EXPECT_EQ(p.number, want.number) << where;
    EXPECT_EQ(p.mute, want.mute) << where;
}

// gtest makes a new fixture object for each test, so each starts with a log capture of its own,
// built before the test body runs.
class ChatGroupConferenceEventTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
};

} // namespace

TEST_F(ChatGroupConferenceEventTest, EveryConferenceRootReadsItsConferenceFields)
{
    const struct
    {
        const char* fixture;
        ConferenceReader read;
        bool bitrates; // the fixture sends them; else the start values stay
    } cases[] = {
        {"ImGroupConferenceChanged.xml", conferenceOf<ImGroupConferenceChangedEvent>(), true},
        {"ImGroupConfParticipAdded.xml", conferenceOf<ImGroupConfParticipAddedEvent>(), true},
        {"ImGroupConfParticipUpdated.xml", conferenceOf<ImGroupConfParticipUpdatedEvent>(), false},
        {"ImGroupConfParticipRemoved.xml", conferenceOf<ImGroupConfParticipRemovedEvent>(), true},
        {"ImGroupConfSpeakerChanged.xml", conferenceOf<ImGroupConfSpeakerEvent>(), false},
        {"ImGroupConfParticipantsEvent.xml", conferenceOf<ImGroupConfParticipantsEvent>(), true},
    };
    for (const auto& c : cases) {
        for (const std::string& xml : bothForms(c.fixture)) {
            const auto conference = c.read(xml);
            ASSERT_TRUE(conference) << c.fixture;
            EXPECT_EQ(conference->groupId, "g-4410") << c.fixture;
            EXPECT_EQ(conference->accessId, "71234") << c.fixture;
            EXPECT_EQ(conference->ownerId, "205") << c.fixture;
            EXPECT_EQ(conference->confId, "c-9001") << c.fixture;
            EXPECT_EQ(conference->activateDate, 1765600000) << c.fixture;
            EXPECT_EQ(conference->videoRoomId, "vr-77") << c.fixture;
            // 150, 600 and 2500 are what the fixtures send; 100, 500 and 1000 are the values a
            // record starts with. The flag tells which of the two sets a row must show.
            EXPECT_EQ(conference->lowBitrate, c.bitrates ? 150 : 100) << c.fixture;
            EXPECT_EQ(conference->midBitrate, c.bitrates ? 600 : 500) << c.fixture;
            EXPECT_EQ(conference->highBitrate, c.bitrates ? 2500 : 1000) << c.fixture;
        }
    }
}

TEST_F(ChatGroupConferenceEventTest, MissingConferenceElementsKeepTheStartValuesAndAreLogged)
{
    for (const std::string& xml : bothForms("ImGroupConferenceChanged-minimal.xml")) {
        // The sink collects over the whole test. Without clearing it, the second form would also
        // find the messages of the first, and each count would be 2 instead of 1.
        log.sink().clear();
        const auto p = parsed<ImGroupConferenceChangedEvent>(xml);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->groupId, "g-4410");
        EXPECT_EQ(p->confId, "c-9001");
        EXPECT_EQ(p->accessId, "");
        // The element is present, but its text has no digits and reads as 0. That is why
        // activateDate is not among the missing names below.
        EXPECT_EQ(p->activateDate, 0); // "abc"
        EXPECT_EQ(p->lowBitrate, 100);
        EXPECT_EQ(p->midBitrate, 500);
        EXPECT_EQ(p->highBitrate, 1000);
        for (const char* missing : {"accessId", "ownerId", "videoRoomId", "lowBitrate", "midBitrate", "highBitrate"}) {
            // The path in the message starts with the root, so the count also shows that the
            // element was looked for in the right place.
            EXPECT_EQ(log.sink().count(std::string("Can't find value for node=/ImGroupConferenceChanged/") + missing),
                      1u)
                << missing;
        }
    }
}

TEST_F(ChatGroupConferenceEventTest, ConferenceNumbersSaturateInsteadOfWrapping)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // 12ab gives 12. A number outside 32 bits becomes the nearest limit.
    const struct
    {
        const char* text;
        int32_t value;
        // Differs from value only for the empty text. There lowBitrate keeps 100, while abc gives
        // 0, so an empty element is told apart from one without digits.
        int32_t bitrate; // lowBitrate from the same text
    } cases[] = {
        {"42", 42, 42},
        {"  7", 7, 7},
        {"12ab", 12, 12},
        {"-4", -4, -4},
        {"abc", 0, 0},
        {"", 0, 100}, // empty: the start value
        {"2147483647", INT32_MAX, INT32_MAX},
        {"2147483648", INT32_MAX, INT32_MAX},
        {"99999999999", INT32_MAX, INT32_MAX},
        {"4294967396", INT32_MAX, INT32_MAX},    // 2^32 + 100: never 100
        {"1765600000123", INT32_MAX, INT32_MAX}, // a timestamp in milliseconds
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"-99999999999", INT32_MIN, INT32_MIN},
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<ImGroupConferenceChanged><activateDate>") + c.text +
                                "</activateDate><lowBitrate>" + c.text + "</lowBitrate></ImGroupConferenceChanged>";
        const auto p = parsed<ImGroupConferenceChangedEvent>(xml);
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(p->activateDate, c.value) << c.text;
        EXPECT_EQ(p->lowBitrate, c.bitrate) << c.text;
        // midBitrate is not in the text, so it must keep its start value whatever its neighbour
        // holds.
        EXPECT_EQ(p->midBitrate, 500) << c.text;
    }
}

TEST_F(ChatGroupConferenceEventTest, ParticipantOfAddedAndUpdated)
{
    // A hexadecimal escape runs on through any hex digits that follow it. The name works as one
    // literal because its escapes are followed by a backslash, a blank or a letter beyond f.
    const ImGroupConfParticipant zoe{
        "p-3", "c1f2", "318", std::string("Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m ") + kEmoji, "+49 30 1234567", true};
    ImGroupConfParticipant zoeNotMuted = zoe;
    zoeNotMuted.mute = false;
    // Empty texts and a false mute, which is what a record holds when no participant was found.
    const ImGroupConfParticipant none{};
    const struct
    {
        const char* name;
        // Both events fit this one record type, which is itself passed to expectParticipant below
        // as a participant.
        std::function<std::optional<ImGroupConfParticipChangedParams>(const std::string&)> read;
        std::vector<std::string> texts;
        // With repeated children each one overwrites the one before: id ends as b, and mute goes
        // from true back to false because yes is not the text true.
        ImGroupConfParticipant want;
    } cases[] = {
        {"added", parsed<ImGroupConfParticipAddedEvent>, bothForms("ImGroupConfParticipAdded.xml"), zoe},
        // "True" is not "true".
        {"updated", parsed<ImGroupConfParticipUpdatedEvent>, bothForms("ImGroupConfParticipUpdated.xml"), zoeNotMuted},
        // No participant: parsed, the participant fields empty.
        {"no participant", parsed<ImGroupConfParticipAddedEvent>, bothForms("ImGroupConfParticipAdded-minimal.xml"),
         none},
        {"no mute",
         parsed<ImGroupConfParticipAddedEvent>,
         {"<ImGroupConfParticipAdded><participant><id>p-9</id></participant></ImGroupConfParticipAdded>"},
         {"p-9", "", "", "", "", false}},
        // A later child wins; other children, comments and text change nothing.
        {"repeated children",
         parsed<ImGroupConfParticipUpdatedEvent>,
         {"<ImGroupConfParticipUpdated><participant>\n  <id>a</id><!-- id -->x<extra>q</extra>"
          "<id>b</id><mute>true</mute><mute>yes</mute>\n</participant></ImGroupConfParticipUpdated>"},
         {"b", "", "", "", "", false}},
        // The first participant element only.
        {"two participants",
         parsed<ImGroupConfParticipAddedEvent>,
         {"<ImGroupConfParticipAdded><participant><id>1</id></participant>"
          "<participant><id>2</id><mute>true</mute></participant></ImGroupConfParticipAdded>"},
         {"1", "", "", "", "", false}},
        // The participant of the other root is not read.
        {"wrong root",
         parsed<ImGroupConfParticipAddedEvent>,
         {"<ImGroupConfParticipUpdated><participant><id>1</id></participant></ImGroupConfParticipUpdated>"},
         none},
    };
    for (const auto& c : cases) {
        for (const std::string& xml : c.texts) {
            const auto p = c.read(xml);
            // Fatal, since an empty optional must not be dereferenced below. A missing participant
            // is no failure: those rows parse and give empty fields.
            ASSERT_TRUE(p) << c.name;
            expectParticipant(*p, c.want, c.name);
        }
    }
}

TEST_F(ChatGroupConferenceEventTest, ParticipantListInDocumentOrder)
{
    for (const std::string& xml : bothForms("ImGroupConfParticipantsEvent.xml")) {
        const auto p = parsed<ImGroupConfParticipantsEvent>(xml);
        ASSERT_TRUE(p);
        // The comment between the elements is no participant.
        ASSERT_EQ(p->participants.size(), 3u);
        // The list keeps the order of the document, and no entry takes over a value from the one
        // before: the second has an empty callId although the first has a001.
        expectParticipant(p->participants[0], {"p-1", "a001", "205", "Owner", "0301234205", false}, "first");
        expectParticipant(p->participants[1],
                          {"p-3", "", "318", std::string("Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m ") + kEmoji, "", true},
                          "second");
        expectParticipant(p->participants[2], {"p-4", "a004", "", "", "+49 30 7654321", false}, "third");
    }
    const struct
    {
        const char* xml;
        // An entry counts even when it is empty: the participant without children gives 1, while
        // the one outside participants adds nothing.
        size_t count;
    } cases[] = {
        {"<ImGroupConfParticipantsEvent><groupId>g</groupId></ImGroupConfParticipantsEvent>", 0},
        {"<ImGroupConfParticipantsEvent><participants>\n  \n</participants></ImGroupConfParticipantsEvent>", 0},
        // Only under "participants".
        {"<ImGroupConfParticipantsEvent><participant><id>x</id></participant>"
         "<participants><participant/></participants></ImGroupConfParticipantsEvent>",
         1},
    };
    for (const auto& c : cases) {
        const auto p = parsed<ImGroupConfParticipantsEvent>(c.xml);
        ASSERT_TRUE(p) << c.xml;
        EXPECT_EQ(p->participants.size(), c.count) << c.xml;
    }
}

TEST_F(ChatGroupConferenceEventTest, RemovedAndSpeakerReadTheIdUnderTheirOwnRoot)
{
    const struct
    {
        const char* fixture;
        // Two event classes with one record type but different roots, so feeding each the other's
        // fixture shows that its paths are tied to its own root.
        std::function<std::optional<ImGroupConfSimpleParticipParams>(const std::string&)> read;
        const char* id;
        // Checked beside id to show that a foreign root hides the conference fields too.
        const char* groupId;
    } cases[] = {
        {"ImGroupConfParticipRemoved.xml", parsed<ImGroupConfParticipRemovedEvent>, "p-3", "g-4410"},
        {"ImGroupConfSpeakerChanged.xml", parsed<ImGroupConfSpeakerEvent>, "p-7", "g-4410"},
        // Each reads its own root only: the other's frame gives the start values.
        {"ImGroupConfSpeakerChanged.xml", parsed<ImGroupConfParticipRemovedEvent>, "", ""},
        {"ImGroupConfParticipRemoved.xml", parsed<ImGroupConfSpeakerEvent>, "", ""},
    };
    for (const auto& c : cases) {
        for (const std::string& xml : bothForms(c.fixture)) {
            const auto p = c.read(xml);
            ASSERT_TRUE(p) << c.fixture;
            EXPECT_EQ(p->id, c.id) << c.fixture;
            EXPECT_EQ(p->groupId, c.groupId) << c.fixture;
        }
    }
    // The names match the root elements of the frames, not the class names: the speaker event is
    // ImGroupConfSpeakerChanged on the wire.
    EXPECT_EQ(ImGroupConfParticipRemovedEvent().name(), "ImGroupConfParticipRemoved");
    EXPECT_EQ(ImGroupConfSpeakerEvent().name(), "ImGroupConfSpeakerChanged");
}

TEST_F(ChatGroupConferenceEventTest, UnreadableAndForeignDocuments)
{
    // Text that is no XML fails the events that read participants; the others
    // deliver their start values. A namespace on the root (or another root)
    // hides every element: start values, parsed.
    const struct
    {
        const char* name;
        ConferenceReader read;
        const char* root;
        // Whether parse says true for text that is no XML. For well-formed documents all six
        // events parse, whatever the root.
        bool parsesNonXml;
    } events[] = {
        {"changed", conferenceOf<ImGroupConferenceChangedEvent>(), "ImGroupConferenceChanged", true},
        {"added", conferenceOf<ImGroupConfParticipAddedEvent>(), "ImGroupConfParticipAdded", false},
        {"updated", conferenceOf<ImGroupConfParticipUpdatedEvent>(), "ImGroupConfParticipUpdated", false},
        {"removed", conferenceOf<ImGroupConfParticipRemovedEvent>(), "ImGroupConfParticipRemoved", true},
        {"speaker", conferenceOf<ImGroupConfSpeakerEvent>(), "ImGroupConfSpeakerChanged", true},
        {"list", conferenceOf<ImGroupConfParticipantsEvent>(), "ImGroupConfParticipantsEvent", false},
    };
    for (const auto& e : events) {
        const std::string root = e.root;
        // Its values differ from the start values, and it has a participant both in a list and on
        // its own, so one body serves all six events. If a namespace or a foreign root were let
        // through, g and 7 would show up below.
        const std::string body = "<groupId>g</groupId><lowBitrate>7</lowBitrate><participants><participant><id>1</id>"
                                 "</participant></participants><participant><id>1</id></participant>";
        const struct
        {
            std::string xml;
            bool xml_ok;
        } inputs[] = {
            {"", false},
            {"not xml", false},
            {"<" + root + "><groupId>g</groupId>", false}, // cut short
            {"<" + root + " xmlns=\"urn:x\">" + body + "</" + root + ">", true},
            {"<Other>" + body + "</Other>", true},
        };
        for (const auto& input : inputs) {
            const auto p = e.read(input.xml);
            // For example, the cut-short text must be refused by added but accepted by speaker,
            // while the document with root Other is accepted by both.
            ASSERT_EQ(static_cast<bool>(p), input.xml_ok || e.parsesNonXml) << e.name << ": " << input.xml;
            if (p) {
                // The cut-short document does hold a groupId of g, yet an event that accepts it
                // must give an empty one: nothing is taken from the text before the error.
                EXPECT_EQ(p->groupId, "") << e.name << ": " << input.xml;
                EXPECT_EQ(p->lowBitrate, 100) << e.name << ": " << input.xml;
            }
        }
    }
    // conferenceOf cuts the participants off, so the list needs a parse of its own to show that
    // the namespace hides its entries as well.
    const auto list = parsed<ImGroupConfParticipantsEvent>(
        "<ImGroupConfParticipantsEvent xmlns=\"urn:x\"><participants><participant><id>1</id></participant>"
        "</participants></ImGroupConfParticipantsEvent>");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->participants.empty());
}

TEST_F(ChatGroupConferenceEventTest, ActivityAndItsRequest)
{
    // Ends inside the type attribute: each row adds the type, the closing quote and the rest of
    // the element. A row that adds no type before the quote tests an empty one.
    const std::string vs =
        std::string("<ImGroupActivityEvent groupId=\"g\" userId=\"u") + kEmoji + "\" userType=\"user\" type=\"";
    // A request of type "Request" with the given data children.
    const auto request = [](const std::string& data) {
        // The data children go in as raw markup, so a row leaves out or empties an element simply
        // by what it passes.
        return "<ImGroupActivityEvent groupId=\"g\" userId=\"u\" userType=\"user\" type=\"Request\"><data>" + data +
               "</data></ImGroupActivityEvent>";
    };
    const struct
    {
        std::vector<std::string> texts;
        // False for texts that must be refused. The loop goes no further for them, so the
        // remaining columns of such a row are fillers.
        bool ok;
        // 0 is a real type, that of VoiceStart, so a refusal shows only in the empty optional.
        // Names must match exactly: voicestart is refused, and so is 7, although Request is type
        // 7.
        int32_t type;
        // Only type Request fills it. VideoHold with a data element gives none, and the bogus
        // action inside does not fail the parse.
        bool hasRequest;
        int32_t action;
        const char* remoteUserId;
        // The action decides what must be there: to_mute is refused without a confId or with an
        // empty one, while for_simulcast_stream leaves confId unset even when one is sent.
        std::optional<std::string> confId;
        // Needed by for_simulcast_stream. 0 and 2 are taken, 3 is refused, and so is a 2 with a
        // blank in front, unlike the conference numbers, which skip leading blanks.
        std::optional<int32_t> streamRes;
    } cases[] = {
        // The server's own spelling; "VideoStop" is no activity.
        {bothForms("ImGroupActivityEvent.xml"), true, 3, false, 0, "", {}, {}},
        {{vs + "VideoStop\"/>"}, false, 0, false, 0, "", {}, {}},
        {{vs + "VoiceStart\"/>"}, true, 0, false, 0, "", {}, {}},
        // Only a request reads its data.
        {{vs + "VideoHold\"><data><action>bogus</action></data></ImGroupActivityEvent>"},
         true,
         8,
         false,
         0,
         "",
         {},
         {}},
        {{vs + "\"/>", vs + "voicestart\"/>", vs + "7\"/>"}, false, 0, false, 0, "", {}, {}},
        {bothForms("ImGroupActivityEvent-request.xml"), true, 7, true, 3, "318", "c-9001", {}},
        {bothForms("ImGroupActivityEvent-simulcast.xml"), true, 7, true, 6, "205", {}, 2},
        {{request("<action>to_mute</action><remoteUserId>318</remoteUserId>"),
          request("<action>to_mute</action><remoteUserId>318</remoteUserId><confId></confId>"),
          request("<action>to_mute</action><remoteUserId>318</remoteUserId><streamRes>1</streamRes>")},
         false,
         0,
         false,
         0,
         "",
         {},
         {}},
        {{request("<action>for_simulcast_stream</action><remoteUserId>9</remoteUserId><streamRes>0</streamRes>"
                  "<confId>ignored</confId>")},
         true,
         7,
         true,
         6,
         "9",
         {},
         0},
        {{request("<action>for_simulcast_stream</action><remoteUserId>9</remoteUserId><streamRes>3</streamRes>"),
          request("<action>for_simulcast_stream</action><remoteUserId>9</remoteUserId><confId>c</confId>"),
          request("<action>for_simulcast_stream</action><remoteUserId>9</remoteUserId><streamRes> 2</streamRes>")},
         false,
         0,
         false,
         0,
         "",
         {},
         {}},
        {{request("<action>started</action><remoteUserId>9</remoteUserId><confId>c&amp;1</confId>")},
         true,
         7,
         true,
         1,
         "9",
         "c&1",
         {}},
        {{request("<action>to_Mute</action><remoteUserId>9</remoteUserId><confId>c</confId>"),
          request("<remoteUserId>9</remoteUserId><confId>c</confId>"),
          request("<action>to_mute</action><remoteUserId></remoteUserId><confId>c</confId>"),
          request("<action>to_mute</action><confId>c</confId>"),
          "<ImGroupActivityEvent groupId=\"g\" userId=\"u\" userType=\"user\" type=\"Request\"/>"},
         false,
         0,
         false,
         0,
         "",
         {},
         {}},
        // Every attribute is required, the unmapped userType too.
        {{"<ImGroupActivityEvent groupId=\"g\" userId=\"u\" userType=\"\" type=\"VoiceStart\"/>",
          "<ImGroupActivityEvent groupId=\"g\" userId=\"u\" type=\"VoiceStart\"/>",
          "<ImGroupActivityEvent groupId=\"\" userId=\"u\" userType=\"user\" type=\"VoiceStart\"/>",
          "<ImGroupActivityEvent userId=\"u\" userType=\"user\" type=\"VoiceStart\"/>",
          "<ImGroupActivityEvent groupId=\"g\" userType=\"user\" type=\"VoiceStart\"/>",
          "<ImGroupActivityEvent groupId=\"g\" userId=\"u\" userType=\"user\"/>"},
         false,
         0,
         false,
         0,
         "",
         {},
         {}},
        // No XML, a namespace, another root.
        {{"", "not xml", "<ImGroupActivityEvent groupId=\"g\"",
          "<ImGroupActivityEvent xmlns=\"urn:x\" groupId=\"g\" userId=\"u\" userType=\"user\" type=\"VoiceStart\"/>",
          "<ImGroupActivity groupId=\"g\" userId=\"u\" userType=\"user\" type=\"VoiceStart\"/>"},
         false,
         0,
         false,
         0,
         "",
         {},
         {}},
    };
    for (const auto& c : cases) {
        for (const std::string& xml : c.texts) {
            const auto p = parsed<ImGroupActivityEvent>(xml);
            ASSERT_EQ(static_cast<bool>(p), c.ok) << xml;
            if (!p) {
                continue;
            }
            EXPECT_EQ(p->type, c.type) << xml;
            // Holds for each accepted row because an empty attribute is refused. The exact
            // attribute texts are compared in the next test.
            EXPECT_FALSE(p->groupId.empty()) << xml;
            EXPECT_FALSE(p->userType.empty()) << xml;
            ASSERT_EQ(static_cast<bool>(p->request), c.hasRequest) << xml;
            if (!p->request) {
                continue;
            }
            EXPECT_EQ(p->request->action, c.action) << xml;
            EXPECT_EQ(p->request->remoteUserId, c.remoteUserId) << xml;
            // Two optionals are equal when both are empty or both hold the same value, so this
            // also catches a confId that should have stayed unset.
            EXPECT_EQ(p->request->confId, c.confId) << xml;
            EXPECT_EQ(p->request->streamRes, c.streamRes) << xml;
        }
    }
}

TEST_F(ChatGroupConferenceEventTest, ActivityAttributesAsSent)
{
    for (const std::string& xml : bothForms("ImGroupActivityEvent-simulcast.xml")) {
        const auto p = parsed<ImGroupActivityEvent>(xml);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->groupId, "g-4410");
        EXPECT_EQ(p->userId, "318");
        // The text is passed on as sent, while type is turned into a number. Any non-empty text
        // will do, as the x below shows.
        EXPECT_EQ(p->userType, "guest"); // not mapped
    }
    const auto p = parsed<ImGroupActivityEvent>(std::string("<ImGroupActivityEvent groupId=\"Gr\xC3\xBCppe ") + kEmoji +
                                                "\" userId=\" 7 \" userType=\"x\" type=\"ActiveSpeaker\"/>");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->groupId, std::string("Gr\xC3\xBCppe ") + kEmoji);
    // The blanks around the 7 belong to the value; attributes are not trimmed.
    EXPECT_EQ(p->userId, " 7 ");
    // ActiveSpeaker is type 6. The action for_simulcast_stream is 6 as well, but types and actions
    // are numbered apart.
    EXPECT_EQ(p->type, 6);
}
