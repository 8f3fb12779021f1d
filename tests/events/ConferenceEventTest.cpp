/*
 * Checks that conference, participant, screen-sharing and video-room events turn their XML into
 * the right records, including what a record holds after broken input. Each record type has a
 * describe overload that renders it as one line, and reader or participReader wraps an event so
 * that XML goes in and that line comes out. This lets one table mix events of different types and
 * compare whole records at once. A change to a record's fields therefore needs its describe
 * overload and the expected lines changed together. Later tests look at single choices, such as
 * which id names a chat, and at the log.
 */
#include "CompactXml.h"
#include "protocol/events/ConfAboutToStartEvent.h"
#include "protocol/events/ConfAddedEvent.h"
#include "protocol/events/ConfDeletedEvent.h"
#include "protocol/events/ConferenceEndedEvent.h"
#include "protocol/events/ConfExpiredEvent.h"
#include "protocol/events/ConfServerInfoEvent.h"
#include "protocol/events/ConfStartedEvent.h"
#include "protocol/events/ConfUpdatedEvent.h"
#include "protocol/events/ImGroupScreenSharingStartedEvent.h"
#include "protocol/events/ImGroupScreenSharingStoppedEvent.h"
#include "protocol/events/ParticipChangedEvent.h"
#include "protocol/events/ParticipDeletedEvent.h"
#include "protocol/events/ScreenSharingStartedEvent.h"
#include "protocol/events/ScreenSharingStoppedEvent.h"
#include "protocol/events/ScreenSharingTokenEvent.h"
#include "protocol/events/VideoRooomCreatedEvent.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// Every field of a record on one line, so a table row states the whole record.
std::string describe(const ConfServerInfoParams& p)
{
    return "ext=" + p.extension + " DID=" + p.DID + " subject=" + p.inviteSubject + " body=" + p.inviteBody +
           " meeting=" + p.inviteVELKmeeting;
}

// The wide fields pass through toUtf8 so they can join a narrow stream, while url goes in as it is
// because the record keeps it in UTF-8. Flags print as 1 or 0, the stream's default for bool, and
// the expected lines are written that way.
std::string describe(const ConfChangedParams& p)
{
    const ConfRecord& c = p.conf;
    std::ostringstream out;
    out << "confId=" << toUtf8(c.confId) << " owner=" << toUtf8(c.owner) << " name=" << toUtf8(c.name)
        << " accessId=" << toUtf8(c.accessId) << " imGroupId=" << toUtf8(c.imGroupId)
        << " description=" << toUtf8(c.description) << " type=" << c.type << " startDate=" << c.startDate
        << " duration=" << c.duration << " waitForOwner=" << c.waitForOwner << " delOnOwnerLeave=" << c.delOnOwnerLeave
        << " ws=" << c.ws << " wsType=" << c.wsType << " url=" << c.url << " maxUsers=" << c.maxUsers
        << " recurType=" << c.recurType;
    return out.str();
}

std::string describe(const ConfDeletedParams& p)
{
    return "confId=" + p.confId;
}

std::string describe(const ParticipChangedParams& p)
{
    return "confId=" + p.confId + " id=" + p.id + " callId=" + p.callId + " participId=" + p.participId +
           " name=" + p.name + " logonId=" + p.logonId + " mute=" + (p.mute ? "1" : "0");
}

std::string describe(const DelParticipParams& p)
{
    return "confId=" + p.confId + " id=" + p.id;
}

std::string describe(const ConfIdParams& p)
{
    return "confId=" + p.confId;
}

std::string describe(const ConfAboutToStartParams& p)
{
    return "confId=" + p.confId + " startIn=" + std::to_string(p.startIn);
}

std::string describe(const ConfEndedParams& p)
{
    return "confId=" + p.confId + " accessId=" + p.accessId + " groupId=" + p.groupId;
}

std::string describe(const ScreenSharingTokenParams& p)
{
    return "token=" + p.token_string + " counter=" + std::to_string(p.token_counter);
}

std::string describe(const AsyncVideoRoomParams& p)
{
    return "room=" + p.videoRoomId + " ip=" + p.janusIp + " token=" + p.janusToken +
           " chatType=" + std::to_string(p.chatType) + " chatId=" + p.chatId;
}

// "stop:" for a plain record, "start:" with the presenter's fields for a started one.
std::string describe(const ScreenSharingParams* p)
{
    // A null record gets its own word, so a row that expects a record fails with readable text
    // instead of a crash. The prefix added below shows which class was handed out: a started event
    // that gave only the base record would be described as "stop:".
    if (!p) {
        return "null";
    }
    std::string text = "chatType=" + std::to_string(p->chatType) + " chatId=" + p->chatId + " session=" + p->sessionId;
    if (const auto* started = dynamic_cast<const StartScreenSharingParams*>(p)) {
        return "start: " + text + " presenter=" + started->presenterId +
               " node=" + std::to_string(started->presenterNode) + " domain=" + started->presenterNodeDomain +
               " endpoint=" + started->endpointId + " pipeline=" + started->pipelineId;
    }
    return "stop: " + text;
}

using Reader = std::function<std::string(const std::string& xml)>;

// Parses with a fresh event, checks parse's answer, describes the record.
template <typename Event> Reader reader(bool accepted = true)
{
    // The event is built inside the lambda, so calling one reader twice, as the fixture table does
    // for both forms, never reuses a record. The type of params() selects the describe overload.
    // Overloads for new records must be declared above this template: they stand in the unnamed
    // namespace, where argument-dependent lookup would not find them later for a record type from
    // outside it.
    return [accepted](const std::string& xml) {
        Event event;
        EXPECT_EQ(event.parse(xml), accepted) << xml;
        return describe(event.params());
    };
}

// Stands beside reader because this event must be told at construction which root it was
// dispatched for. The name is captured as a pointer, so it has to outlive the reader; the string
// literals passed here do.
Reader participReader(const char* boundName, bool accepted = true)
{
    return [boundName, accepted](const std::string& xml) {
        // The braces matter: with round brackets this line would declare a function taking a
        // std::string parameter called boundName.
        ParticipChangedEvent event{std::string(boundName)};
        EXPECT_EQ(event.parse(xml), accepted) << xml;
        return describe(event.params());
    };
}

// A conference record with nothing read into it, as describe prints it. Several rows expect
// exactly this line, so a new start value or a changed field order in describe has to be repeated
// here.
const std::string kDefaultConf = "confId=0 owner=0 name=unknown accessId=0 imGroupId= description= type=0 startDate=0 "
                                 "duration=0 waitForOwner=0 delOnOwnerLeave=1 ws=0 wsType=-1 url= maxUsers=0 "
                                 "recurType=0";

class ConferenceEventTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
};

} // namespace

// Each root's frames as the server sends them, indented and on one line.
TEST_F(ConferenceEventTest, FixturesIndentedAndCompact)
{
    // Each row pairs a fixture with the reader for its root and the full line expected. An update
    // is read on its own and not merged into the conference added before: fields such as
    // maxUsers=0 and wsType=-1 in its line are the start values, not those of the ConfAddEvent
    // row.
    const struct
    {
        const char* fixture;
        Reader read;
        std::string expected;
    } cases[] = {
        {"ConfServerInfoEvent.xml", reader<ConfServerInfoEvent>(),
         "ext=7000 DID=+49 30 1234 7000 subject=Einladung: Konferenz body=Wählen Sie 7000 & geben Sie die "
         "Zugangsnummer ein meeting=https://meet.example/join?c=1&u=2"},
        {"ConfServerInfoEvent-minimal.xml", reader<ConfServerInfoEvent>(), "ext=7000 DID= subject= body= meeting="},
        // Kept as intended: only the first "conf" is read.
        {"ConfAddEvent.xml", reader<ConfAddedEvent>(),
         "confId=c-41 owner=201 name=Planung Q3 😀 accessId=554433 imGroupId=g-9 description=Jährliche Planung type=1 "
         "startDate=1700000000 duration=3600 waitForOwner=1 delOnOwnerLeave=0 ws=1 wsType=3 "
         "url=https://meet.example/c-41?a=1&b=2 maxUsers=25 recurType=3"},
        {"ConfAddEvent-minimal.xml", reader<ConfAddedEvent>(), kDefaultConf},
        {"ConfUpdEvent.xml", reader<ConfUpdatedEvent>(),
         "confId=c-41 owner=201 name=Planung Q3 (verschoben) accessId=554433 imGroupId= description= type=0 "
         "startDate=1700086400 duration=1800 waitForOwner=0 delOnOwnerLeave=1 ws=0 wsType=-1 url= maxUsers=0 "
         "recurType=0"},
        {"ConfDelEvent.xml", reader<ConfDeletedEvent>(), "confId=c-41"},
        {"ConfAddParticipEvent.xml", participReader("ConfAddParticip"),
         "confId=c-41 id=p-7 callId=call-3301 participId=17 name=Zoë Ångström 😀 logonId=zoe mute=1"},
        // The name holds the other root's word: the dispatched root decides.
        {"ConfUpdParticipEvent.xml", participReader("ConfUpdParticip"),
         "confId=c-41 id=p-8 callId=call-3302 participId=18 name=Guest from ConfAddParticipEvent logonId=guest "
         "mute=0"},
        {"ConfDelParticipEvent.xml", reader<ParticipDeletedEvent>(), "confId=c-41 id=p-7"},
        {"ConfStartedEvent.xml", reader<ConfStartedEvent>(), "confId=c-41"},
        {"ConfExpiredEvent.xml", reader<ConfExpiredEvent>(), "confId=c-40"},
        {"ConfAboutStartEvent.xml", reader<ConfAboutToStartEvent>(), "confId=c-41 startIn=120"},
        {"ConfAboutStartEvent-minimal.xml", reader<ConfAboutToStartEvent>(), "confId=c-41 startIn=0"},
        {"ConfEndedEvent.xml", reader<ConferenceEndedEvent>(), "confId=c-41 accessId=554433 groupId=g-9"},
        {"ScreenSharingTokenEvent.xml", reader<ScreenSharingTokenEvent>(), "token=sst-3f9a7c21e5d04b6a counter=12"},
        {"ScreenSharingTokenEvent-minimal.xml", reader<ScreenSharingTokenEvent>(), "token=sst-0000aaaa counter=0"},
        {"VideoRoomCreatedEvent.xml", reader<VideoRooomCreatedEvent>(),
         "room=vr-1234 ip=10.0.0.15 token=jt-7d1e0b99c4 chatType=3 chatId=room-5"},
        {"VideoRoomCreatedEvent-group.xml", reader<VideoRooomCreatedEvent>(),
         "room=vr-1235 ip=10.0.0.15 token=jt-55aa chatType=1 chatId=g-9"},
        // Neither group nor room: the presenter's chat.
        {"StartScreenSharingEvent.xml", reader<ScreenSharingStartedEvent>(),
         "start: chatType=0 chatId=201 session=ss-77 presenter=201 node=7 domain=node7.example endpoint=ep-1 "
         "pipeline=pl-2"},
        {"StopScreenSharingEvent.xml", reader<ScreenSharingStoppedEvent>(), "stop: chatType=0 chatId= session=ss-77"},
        // A group wins over a room.
        {"ImGroupStartScreenSharingEvent.xml", reader<ImGroupScreenSharingStartedEvent>(),
         "start: chatType=1 chatId=g-9 session=ss-78 presenter=202 node=3 domain=node3.example endpoint=ep-3 "
         "pipeline=pl-4"},
        {"ImGroupStopScreenSharingEvent.xml", reader<ImGroupScreenSharingStoppedEvent>(),
         "stop: chatType=1 chatId=g-9 session=ss-78"},
    };
    for (const auto& c : cases) {
        const std::string pretty = fixtureFile(std::string("events/") + c.fixture);
        // An empty text would still parse and give start values, so a row such as
        // ConfAddEvent-minimal.xml, which expects just those, would pass without reading anything.
        // The ASSERT rules that out.
        ASSERT_FALSE(pretty.empty()) << c.fixture;
        EXPECT_EQ(c.read(pretty), c.expected) << c.fixture;
        EXPECT_EQ(c.read(compactXml(pretty)), c.expected) << c.fixture << " (compact)";
    }
}

TEST_F(ConferenceEventTest, WideConferenceTextsKeepCharactersOutsideTheBasicPlane)
{
    ConfAddedEvent event;
    ASSERT_TRUE(event.parse(fixtureFile("events/ConfAddEvent.xml")));
    // The table above sees these fields only after toUtf8, where an error made in both directions
    // could cancel out. Here the wide strings are compared directly. The literal follows the
    // platform's wchar_t, so the emoji may be one unit or a surrogate pair.
    EXPECT_EQ(event.params().conf.name, L"Planung Q3 \U0001F600");
    EXPECT_EQ(event.params().conf.description, L"J\u00e4hrliche Planung");
    EXPECT_EQ(event.params().conf.confId, L"c-41");
}

// What each reader makes of frames the server should never send.
TEST_F(ConferenceEventTest, BadInput)
{
    // The lines for untouched screen-sharing records. The second belongs to the started events,
    // whose record adds the presenter's fields.
    const std::string kNoScreenChat = "stop: chatType=0 chatId= session=";
    const std::string kNoStartChat = "start: chatType=0 chatId= session= presenter= node=0 domain= endpoint= pipeline=";
    // The rows go from text that is no XML, over namespaces and wrong or empty elements, to
    // numbers out of range. Numbers are read from their leading digits after blanks, so " 12abc"
    // gives 12 and "soon" gives 0. Values beyond 32 bits are clamped: 99999999999 becomes
    // 2147483647 and -99999999999 becomes -2147483648. Negative numbers inside the range are kept,
    // as -4 shows. An endpointId directly under the root, or nested two webParams deep, is not
    // picked up.
    const struct
    {
        const char* what;
        Reader read;
        std::string xml;
        std::string expected;
    } cases[] = {
        // Text that is no XML: the start values, delivered (only the participant event may refuse, and
        // well-formedness is not its test). Dispatch never hands such text to a parser; kept as designed.
        {"no xml", reader<ConfAddedEvent>(), "not xml <", kDefaultConf},
        {"no xml", reader<ConfUpdatedEvent>(), "", kDefaultConf},
        {"no xml", reader<ConfServerInfoEvent>(), "<<>>", "ext= DID= subject= body= meeting="},
        {"no xml", reader<ConfAboutToStartEvent>(), "startIn=5", "confId= startIn=0"},
        {"no xml", reader<ScreenSharingTokenEvent>(), "{}", "token= counter=0"},
        {"no xml", reader<VideoRooomCreatedEvent>(), "x", "room= ip= token= chatType=0 chatId="},
        {"no xml", reader<ImGroupScreenSharingStartedEvent>(), "x", kNoStartChat},
        {"no xml", reader<ScreenSharingStoppedEvent>(), "<StopScreenSharingEvent>", kNoScreenChat},
        {"no xml", participReader("ConfUpdParticip"), "ConfUpdParticipEvent <",
         "confId= id= callId= participId= name= logonId= mute=0"},

        // A namespace on the root: "/Root/..." selects nothing, so the start values.
        {"namespace", reader<ConfAddedEvent>(),
         "<ConfAddEvent xmlns=\"urn:x\"><conf><confId>c-1</confId></conf></ConfAddEvent>", kDefaultConf},
        {"namespace", reader<ConfDeletedEvent>(), "<ConfDelEvent xmlns=\"urn:x\"><confId>c-1</confId></ConfDelEvent>",
         "confId="},
        {"namespace", participReader("ConfAddParticip"),
         "<ConfAddParticipEvent xmlns=\"urn:x\"><id>p</id><mute>true</mute></ConfAddParticipEvent>",
         "confId= id= callId= participId= name= logonId= mute=0"},
        {"namespace", reader<ScreenSharingStartedEvent>(),
         "<StartScreenSharingEvent xmlns=\"urn:x\"><presenterId>9</presenterId></StartScreenSharingEvent>",
         kNoStartChat},

        // Elements missing, or under another root.
        {"empty root", reader<ConferenceEndedEvent>(), "<ConfEndedEvent/>", "confId= accessId= groupId="},
        {"other root", reader<ConfStartedEvent>(), "<ConfExpiredEvent><confId>c-1</confId></ConfExpiredEvent>",
         "confId="},
        {"other root", reader<ConfUpdatedEvent>(), compactXml(fixtureFile("events/ConfAddEvent.xml")), kDefaultConf},
        {"empty conf", reader<ConfAddedEvent>(), "<ConfAddEvent><conf/></ConfAddEvent>", kDefaultConf},
        {"conf text only", reader<ConfAddedEvent>(), "<ConfAddEvent><conf>c-1<!-- x --></conf></ConfAddEvent>",
         kDefaultConf},
        {"empty elements", reader<ScreenSharingTokenEvent>(),
         "<ScreenSharingTokenEvent><token_string/><token_counter/></ScreenSharingTokenEvent>", "token= counter=0"},
        {"web params elsewhere", reader<ScreenSharingStartedEvent>(),
         "<StartScreenSharingEvent><endpointId>e</endpointId><pipelineId>p</pipelineId>"
         "<webParams><webParams><endpointId>deep</endpointId></webParams></webParams></StartScreenSharingEvent>",
         kNoStartChat},

        // Absurd numbers saturate; no leading digits is 0.
        {"huge", reader<ConfAboutToStartEvent>(),
         "<ConfAboutStartEvent><startIn>99999999999</startIn></ConfAboutStartEvent>", "confId= startIn=2147483647"},
        {"int max", reader<ConfAboutToStartEvent>(),
         "<ConfAboutStartEvent><startIn>2147483647</startIn></ConfAboutStartEvent>", "confId= startIn=2147483647"},
        {"negative", reader<ConfAboutToStartEvent>(),
         "<ConfAboutStartEvent><startIn>-4</startIn></ConfAboutStartEvent>", "confId= startIn=-4"},
        {"huge negative", reader<ConfAboutToStartEvent>(),
         "<ConfAboutStartEvent><startIn>-99999999999</startIn></ConfAboutStartEvent>", "confId= startIn=-2147483648"},
        {"words", reader<ConfAboutToStartEvent>(), "<ConfAboutStartEvent><startIn>soon</startIn></ConfAboutStartEvent>",
         "confId= startIn=0"},
        {"prefix", reader<ScreenSharingTokenEvent>(),
         "<ScreenSharingTokenEvent><token_counter> 12abc</token_counter></ScreenSharingTokenEvent>",
         "token= counter=12"},
        {"huge", reader<ScreenSharingTokenEvent>(),
         "<ScreenSharingTokenEvent><token_counter>99999999999</token_counter></ScreenSharingTokenEvent>",
         "token= counter=2147483647"},
        {"huge", reader<ScreenSharingStartedEvent>(),
         "<StartScreenSharingEvent><presenterNode>99999999999</presenterNode></StartScreenSharingEvent>",
         "start: chatType=0 chatId= session= presenter= node=2147483647 domain= endpoint= pipeline="},
        {"negative", reader<ImGroupScreenSharingStartedEvent>(),
         "<ImGroupStartScreenSharingEvent><presenterNode>-4</presenterNode></ImGroupStartScreenSharingEvent>",
         "start: chatType=0 chatId= session= presenter= node=-4 domain= endpoint= pipeline="},
        {"huge", reader<ConfAddedEvent>(),
         "<ConfAddEvent><conf><startDate>99999999999</startDate><duration>-4</duration>"
         "<maxUsers>2147483647</maxUsers></conf></ConfAddEvent>",
         "confId=0 owner=0 name=unknown accessId=0 imGroupId= description= type=0 startDate=2147483647 "
         "duration=-4 waitForOwner=0 delOnOwnerLeave=1 ws=0 wsType=-1 url= maxUsers=2147483647 recurType=0"},
    };
    // Several rows share a label, so the document itself is printed too, to tell them apart.
    for (const auto& c : cases) {
        EXPECT_EQ(c.read(c.xml), c.expected) << c.what << ": " << c.xml;
    }
}

TEST_F(ConferenceEventTest, AbsentElementsAreLoggedWithTheirPath)
{
    EXPECT_EQ(reader<ConfAboutToStartEvent>()("<ConfAboutStartEvent><confId>c</confId></ConfAboutStartEvent>"),
              "confId=c startIn=0");
    // The record alone can't show that startIn was absent, because an unreadable number also gives
    // 0. The log line is what tells the two apart, and an element that was found must not appear
    // there.
    EXPECT_TRUE(log.sink().contains("Can't find value for node=/ConfAboutStartEvent/startIn"));
    EXPECT_FALSE(log.sink().contains("/ConfAboutStartEvent/confId"));
}

// The participant event reads under the root it was dispatched for; the text's words play no part.
TEST_F(ConferenceEventTest, ParticipantRootIsTheDispatchedOne)
{
    // An add event whose name contains the word for the update root. Choosing the root by
    // searching the text could pick the wrong one and lose every field.
    const std::string both = "<ConfAddParticipEvent><id>p-1</id><name>was ConfUpdParticipEvent</name>"
                             "<mute>true</mute></ConfAddParticipEvent>";
    EXPECT_EQ(participReader("ConfAddParticip")(both),
              "confId= id=p-1 callId= participId= name=was ConfUpdParticipEvent logonId= mute=1");

    // An update whose name holds the add root's word, read as an update.
    const std::string trap = compactXml(fixtureFile("events/ConfUpdParticipEvent.xml"));
    // Makes sure the fixture still contains the misleading word; without it the next check would
    // show nothing.
    ASSERT_NE(trap.find("ConfAddParticipEvent"), std::string::npos);
    // The first 16 characters are enough: "confId=c-41 id=p" is exactly that long. Had the event
    // looked under the add root, both fields would be empty and the line would begin "confId=
    // id=".
    EXPECT_EQ(participReader("ConfUpdParticip")(trap).substr(0, 16), "confId=c-41 id=p");

    // A root that is neither: refused without reading a field.
    log.sink().clear();
    // The bound name lacks the "Event" ending that the root element has. Here the name and the
    // document's root belong together, yet parse answers false, because the event accepts only the
    // add and update names. An empty name is refused in the same way, even with a readable add
    // document.
    EXPECT_EQ(participReader("ConfDelParticip", false)(compactXml(fixtureFile("events/ConfDelParticipEvent.xml"))),
              "confId= id= callId= participId= name= logonId= mute=0");
    EXPECT_EQ(participReader("", false)(both), "confId= id= callId= participId= name= logonId= mute=0");
    // Elements that are looked up and missing are logged, so silence here shows that no lookup
    // took place. The log had to be cleared first, since the documents read earlier in this test
    // lack elements such as callId.
    EXPECT_FALSE(log.sink().contains("Can't find"));
}

// The text must equal "true" to the letter. Another case, the digit 1, a leading blank, an empty
// element and a missing one all leave the participant unmuted.
TEST_F(ConferenceEventTest, ParticipantMuteIsExactlyTrue)
{
    const struct
    {
        const char* mute;
        const char* expected;
    } cases[] = {{"<mute>true</mute>", "1"},  {"<mute>True</mute>", "0"}, {"<mute>1</mute>", "0"},
                 {"<mute> true</mute>", "0"}, {"<mute/>", "0"},           {"", "0"}};
    for (const auto& c : cases) {
        const std::string xml = std::string("<ConfUpdParticipEvent>") + c.mute + "</ConfUpdParticipEvent>";
        EXPECT_EQ(participReader("ConfUpdParticip")(xml), std::string("confId= id= callId= participId= name= "
                                                                      "logonId= mute=") +
                                                              c.expected)
            << c.mute;
    }
}

// Which id names the chat: the choice of each screen-sharing event.
TEST_F(ConferenceEventTest, ScreenSharingChatChoice)
{
    const std::string ids = "<sessionId>s</sessionId><presenterId>p</presenterId>";
    // The choice goes by content, not by the order of elements: a group id wins even when the room
    // stands first, and an empty groupId counts as none, so the room is used. With neither, only a
    // started event takes the presenter's id, with type 0; a stopped one leaves the chat empty
    // even though ids supplies a presenter.
    const struct
    {
        const char* what;
        Reader read;
        const char* root;
        std::string body;
        std::string expected;
    } cases[] = {
        // Kept as intended: a group wins over a room, a room over the presenter.
        {"group and room", reader<ScreenSharingStartedEvent>(), "StartScreenSharingEvent",
         ids + "<roomId>r</roomId><groupId>g</groupId>", "chatType=1 chatId=g"},
        {"room only", reader<ScreenSharingStartedEvent>(), "StartScreenSharingEvent", ids + "<roomId>r</roomId>",
         "chatType=4 chatId=r"},
        {"neither", reader<ScreenSharingStartedEvent>(), "StartScreenSharingEvent", ids, "chatType=0 chatId=p"},
        {"empty group", reader<ScreenSharingStartedEvent>(), "StartScreenSharingEvent",
         ids + "<groupId></groupId><roomId>r</roomId>", "chatType=4 chatId=r"},
        {"no presenter", reader<ScreenSharingStartedEvent>(), "StartScreenSharingEvent", "<sessionId>s</sessionId>",
         "chatType=0 chatId="},
        {"group", reader<ImGroupScreenSharingStartedEvent>(), "ImGroupStartScreenSharingEvent",
         ids + "<groupId>g</groupId>", "chatType=1 chatId=g"},
        {"room", reader<ImGroupScreenSharingStartedEvent>(), "ImGroupStartScreenSharingEvent",
         ids + "<roomId>r</roomId>", "chatType=4 chatId=r"},
        {"group and room", reader<ScreenSharingStoppedEvent>(), "StopScreenSharingEvent",
         ids + "<groupId>g</groupId><roomId>r</roomId>", "chatType=1 chatId=g"},
        {"room only", reader<ScreenSharingStoppedEvent>(), "StopScreenSharingEvent", ids + "<roomId>r</roomId>",
         "chatType=4 chatId=r"},
        // A stopped event never falls back to the presenter.
        {"neither", reader<ScreenSharingStoppedEvent>(), "StopScreenSharingEvent", ids, "chatType=0 chatId="},
        {"room", reader<ImGroupScreenSharingStoppedEvent>(), "ImGroupStopScreenSharingEvent",
         ids + "<roomId>r</roomId>", "chatType=4 chatId=r"},
        // Each class reads only its own root.
        {"other root", reader<ImGroupScreenSharingStoppedEvent>(), "StopScreenSharingEvent",
         ids + "<groupId>g</groupId>", "chatType=0 chatId="},
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<") + c.root + ">" + c.body + "</" + c.root + ">";
        const std::string described = c.read(xml);
        // describe puts " session=" right after the chat id, so the added blank marks where the id
        // ends. Without it, the expected "chatType=0 chatId=" would match any id of type 0.
        // Searching inside the line also lets one expected text serve both "start:" and "stop:"
        // records.
        EXPECT_NE(described.find(c.expected + " "), std::string::npos) << c.what << ": " << described;
    }
}

TEST_F(ConferenceEventTest, StartedEventsHandOutTheDerivedRecordStoppedOnesTheBase)
{
    ScreenSharingStartedEvent started;
    ImGroupScreenSharingStartedEvent groupStarted;
    ScreenSharingStoppedEvent stopped;
    ImGroupScreenSharingStoppedEvent groupStopped;
    // The casts give the four unrelated pointers one common type, which the braced list needs. The
    // document matches none of their roots, so the checks below see records that exist without any
    // field having been read.
    for (EventParser* event : {static_cast<EventParser*>(&started), static_cast<EventParser*>(&groupStarted),
                               static_cast<EventParser*>(&stopped), static_cast<EventParser*>(&groupStopped)}) {
        EXPECT_TRUE(event->parse("<none/>"));
    }
    EXPECT_NE(dynamic_cast<const StartScreenSharingParams*>(started.params()), nullptr);
    EXPECT_NE(dynamic_cast<const StartScreenSharingParams*>(groupStarted.params()), nullptr);
    // dynamic_cast on a null pointer gives null, so the check that follows would also pass if no
    // record were handed out. For the started events above, a successful cast already shows that
    // the pointer isn't null.
    ASSERT_NE(stopped.params(), nullptr);
    EXPECT_EQ(dynamic_cast<const StartScreenSharingParams*>(stopped.params()), nullptr);
    ASSERT_NE(groupStopped.params(), nullptr);
    EXPECT_EQ(dynamic_cast<const StartScreenSharingParams*>(groupStopped.params()), nullptr);
}

TEST_F(ConferenceEventTest, VideoRoomChatByType)
{
    // Each document names a user, a group and a room at once, so only the type can decide which id
    // is taken. The type is matched exactly, including case and blanks: "group" gives the group
    // id, while "Group" and "group " give the user's.
    const struct
    {
        const char* type;
        int32_t chatType;
        const char* chatId;
    } cases[] = {
        {"<type>group</type>", 1, "g"},
        {"<type>webchat</type>", 3, "r"},
        {"<type>extWeb</type>", 4, "r"},
        // Kept as intended: any other type, none or a near miss, takes the user even when a group or room is named.
        {"<type>user</type>", 0, "u"},
        {"", 0, "u"},
        {"<type/>", 0, "u"},
        {"<type>Group</type>", 0, "u"},
        {"<type>extweb</type>", 0, "u"},
        {"<type>group </type>", 0, "u"},
    };
    for (const auto& c : cases) {
        VideoRooomCreatedEvent event;
        ASSERT_TRUE(event.parse(std::string("<VideoRoomCreatedEvent>") + c.type +
                                "<userId>u</userId><groupId>g</groupId><roomId>r</roomId></VideoRoomCreatedEvent>"));
        EXPECT_EQ(event.params().chatType, c.chatType) << c.type;
        EXPECT_EQ(event.params().chatId, c.chatId) << c.type;
    }
    // The mapping is also called directly, so an error in it can be told from one in the choice of
    // the id.
    EXPECT_EQ(videoRoomTypeFromString("webchat"), 3);
    EXPECT_EQ(videoRoomTypeFromString(""), 0);
}

// Parsing logs paths, never the tokens it reads.
TEST_F(ConferenceEventTest, TokensNeverReachTheLog)
{
    ScreenSharingTokenEvent token;
    ASSERT_TRUE(
        token.parse("<ScreenSharingTokenEvent><token_string>sst-secret</token_string></ScreenSharingTokenEvent>"));
    VideoRooomCreatedEvent room;
    ASSERT_TRUE(room.parse("<VideoRoomCreatedEvent><janusToken>jt-secret</janusToken></VideoRoomCreatedEvent>"));
    // Shows that both tokens were really read. Had they been missed, the log would be free of them
    // for the wrong reason.
    EXPECT_EQ(token.params().token_string, "sst-secret");
    EXPECT_EQ(room.params().janusToken, "jt-secret");
    // Shows that the capture receives lines from these events; with an empty log the next check
    // would prove nothing. Both sample tokens contain the word "secret", so a single search covers
    // the two.
    EXPECT_TRUE(log.sink().contains("Can't find value for node=/ScreenSharingTokenEvent/token_counter"));
    EXPECT_FALSE(log.sink().contains("secret"));
}
