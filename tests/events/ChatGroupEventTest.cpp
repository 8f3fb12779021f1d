/*
 * Feeds chat group, group member, quick reply and web chat messages as XML text to their event
 * classes and compares the resulting records with expected values. The helpers build an event,
 * expect parse() to succeed, and return a copy of its record; the describe() functions flatten a
 * record into one string, so a single comparison covers all the fields it joins. Fixtures run in
 * two layouts, pretty-printed and on one line, because whitespace between elements must not change
 * the result. Inline tables add the edge cases: word case, number saturation, row counts and
 * missing elements. Each test has its own log capture, and several compare its running count, so
 * where a count stands within a test matters.
 */
#include "CompactXml.h"
#include "protocol/events/ChatGroupReaders.h"
#include "protocol/events/ImGroupRemovedEvent.h"
#include "protocol/events/ImGroupsEvent.h"
#include "protocol/events/ImGroupUpdatedEvent.h"
#include "protocol/events/ImGroupUserAddedEvent.h"
#include "protocol/events/ImGroupUserRemovedEvent.h"
#include "protocol/events/ImGroupUsersEvent.h"
#include "protocol/events/ImGroupUserUpdatedEvent.h"
#include "protocol/events/ImGrUsrUpToDateEvent.h"
#include "protocol/events/ImHistGrUpToDateEvent.h"
#include "protocol/events/WcGroupsRepliesEvent.h"
#include "protocol/events/WcUserEvent.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// "😀" (U+1F600, outside the Basic Multilingual Plane) as the server sends it.
const std::string kGrin = "\xF0\x9F\x98\x80";

// Returns the record by value because the event that owns it is destroyed on return. A failed
// parse() is reported with its XML, but the record is still returned, so the caller's comparisons
// run as well.
template <typename Event> typename Event::Params parsed(const std::string& xml)
{
    Event event;
    EXPECT_TRUE(event.parse(xml)) << xml;
    return event.params();
}

// The member events hand out their record through a base pointer.
template <typename Event, typename Record> Record parsedMember(const std::string& xml)
{
    // The event has to outlive the cast below: the record pointer comes from it, and the copy is
    // made in the return statement before the event is destroyed.
    Event event;
    EXPECT_TRUE(event.parse(xml)) << xml;
    // The cast checks that the event really holds the record type the test names. A mismatch gives
    // null, which fails the next check and then yields a default record instead of being
    // dereferenced.
    const Record* record = dynamic_cast<const Record*>(event.params());
    EXPECT_NE(record, nullptr);
    return record ? *record : Record();
}

// A separate helper is needed because this event takes the root name in its constructor, while
// parsed() default-constructs its event.
WcUserParams parsedWcUser(const std::string& root, const std::string& xml)
{
    WcUserEvent event(root);
    EXPECT_TRUE(event.parse(xml)) << xml;
    return event.params();
}

// A fixture as pretty-printed on disk and on one line as the server sends it.
std::vector<std::string> bothForms(const std::string& file)
{
    const std::string pretty = fixtureFile("events/" + file);
    // Reports an empty fixture by its file name, which is easier to trace than the field
    // mismatches that would follow. The check does not stop the test.
    EXPECT_FALSE(pretty.empty()) << file;
    return {pretty, compactXml(pretty)};
}

// Joins the six session fields in a fixed order. Strings left empty still leave their separators,
// so a session at its start values reads "||0|||", the 0 being presenterNode.
std::string describe(const ScreenSharingSessionInfo& s)
{
    return s.sessionId + "|" + s.presenterId + "|" + std::to_string(s.presenterNode) + "|" + s.presenterNodeDomain +
           "|" + s.endpointId + "|" + s.pipelineId;
}

// Flags are written as words so that a mismatch is readable: "private" or "open", "conf" or
// "plain", and "-" for a buddy or notify flag that is false. The session's own text comes last. A
// new field or a changed order here means updating each expected group string in these tests.
std::string describe(const ImGroupInfo& g)
{
    return g.groupId + "|" + g.ownerId + "|" + g.name + "|" + (g.privateGroup ? "private" : "open") + "|" +
           (g.confGroup ? "conf" : "plain") + "|" + std::to_string(g.groupNode) + "|" + g.groupNodeDomain + "|" +
           (g.buddy ? "buddy" : "-") + "|" + (g.notify ? "notify" : "-") + "|" + g.conferenceAccessId + "|" +
           g.conferenceOwnerId + "|" + g.conferenceId + "|" + g.videoRoomId + "|" + std::to_string(g.lowBitrate) + "/" +
           std::to_string(g.midBitrate) + "/" + std::to_string(g.highBitrate) + "|" + describe(g.screenSharing);
}

std::string describe(const ImGroupUserInfo& u)
{
    return u.userId + "|" + u.userName + "|" + std::to_string(u.userType) + "|" + std::to_string(u.acceptStatus);
}

// A group nothing was read into. privateGroup and notify start as true and the bit rates as
// 100/500/1000, so false or zero in a result means that a reader assigned it.
const std::string kDefaultGroup = "|||private|plain|0||-|notify|||||100/500/1000|||0|||";
// Uses kGrin while static objects are being initialised. That works because kGrin is defined
// earlier in the same file, and initialisation within one file follows that order.
const std::string kFullGroup = "g-1042|u-211|Vertrieb Süd " + kGrin +
                               "|open|conf|3|node3.example.net|buddy|-|555 0188|u-212|c-88|vr-12|64/768/2500|"
                               "ss-9|u-213|4|node2.example.net|ep-4|pl-6";

// GoogleTest constructs a new fixture object for each test, so the capture is in place before the
// first parse() and is not shared between tests.
class ChatGroupEventTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
};

} // namespace

TEST_F(ChatGroupEventTest, GroupIdRecordsFromFixtures)
{
    using Read = std::function<std::string(const std::string&)>;
    // The events have different record types, so each case carries a function that reduces its
    // record to a string. That lets one loop handle them all.
    const struct
    {
        const char* file;
        Read read;
        std::string expected;
    } cases[] = {
        {"ImGroupRemoved.xml", [](const std::string& x) { return parsed<ImGroupRemovedEvent>(x).groupId; }, "g-1042"},
        {"ImGroupUserRemoved.xml",
         [](const std::string& x) {
             const ImGroupUserRemovedParams p = parsed<ImGroupUserRemovedEvent>(x);
             return p.groupId + "|" + p.userId;
         },
         "g-1042|u-305"},
        {"imHistoryGroupUpToDate.xml", [](const std::string& x) { return parsed<ImHistGrUpToDateEvent>(x).groupId; },
         "g-1042"},
        {"imGroupUsersUpToDate.xml", [](const std::string& x) { return parsed<ImGrUsrUpToDateEvent>(x).groupId; },
         "g-1043"},
    };
    for (const auto& c : cases) {
        for (const std::string& xml : bothForms(c.file)) {
            EXPECT_EQ(c.read(xml), c.expected) << xml;
        }
    }
    // Checked after the loop, so it covers both layouts of the four fixtures: a complete message
    // must not log a missing element.
    EXPECT_EQ(log.sink().count("Can't find"), 0u);
}

TEST_F(ChatGroupEventTest, GroupUpdatedAlwaysAssignsItsFlagsAndNode)
{
    // The fixture alone cannot show that "private" is read, since an absent element also gives
    // false. The first row of the table below, which expects true, settles that.
    for (const std::string& xml : bothForms("ImGroupUpdated.xml")) {
        const ImGroupUpdatedParams p = parsed<ImGroupUpdatedEvent>(xml);
        EXPECT_EQ(p.groupId, "g-1042");
        EXPECT_EQ(p.ownerId, "u-201");
        EXPECT_EQ(p.name, "Vertrieb Süd " + kGrin);
        EXPECT_FALSE(p.privateGroup);
        EXPECT_TRUE(p.confGroup);
        EXPECT_EQ(p.groupNode, 3);
        EXPECT_EQ(p.groupNodeDomain, "node3.example.net");
    }
    // Without "private" the flag is false, not its start value.
    const ImGroupUpdatedParams minimal = parsed<ImGroupUpdatedEvent>(fixtureFile("events/ImGroupUpdated-minimal.xml"));
    EXPECT_EQ(minimal.name, "Lager");
    EXPECT_FALSE(minimal.privateGroup);
    EXPECT_FALSE(minimal.confGroup);
    EXPECT_EQ(minimal.groupNode, 0);
    // The count runs from the start of the test, so 1 also shows that the two fixture layouts
    // logged nothing for this path. It has to stay ahead of the table, whose last row has no
    // "private" either.
    EXPECT_EQ(log.sink().count("Can't find value for node=/ImGroupUpdated/private"), 1u);

    // Flag words must match exactly: "TRUE", " true" with a leading space and "confgroup" all read
    // as false. Node numbers may be negative, and those too large saturate: 99999999999 becomes
    // 2147483647, whereas keeping just its low 32 bits would give 1215752191, which looks like a
    // real number.
    const struct
    {
        const char* children;
        bool privateGroup;
        bool confGroup;
        int32_t groupNode;
    } cases[] = {
        {"<private>true</private><groupType>ConfGroup</groupType><groupNode>7</groupNode>", true, true, 7},
        {"<private>TRUE</private><groupType>confgroup</groupType><groupNode>-4</groupNode>", false, false, -4},
        {"<private> true</private><groupType>Group</groupType><groupNode>99999999999</groupNode>", false, false,
         2147483647},
        {"<groupNode>2147483647</groupNode>", false, false, 2147483647},
    };
    for (const auto& c : cases) {
        const ImGroupUpdatedParams p = parsed<ImGroupUpdatedEvent>(std::string("<ImGroupUpdated><groupId>g</groupId>") +
                                                                   c.children + "</ImGroupUpdated>");
        EXPECT_EQ(p.privateGroup, c.privateGroup) << c.children;
        EXPECT_EQ(p.confGroup, c.confGroup) << c.children;
        EXPECT_EQ(p.groupNode, c.groupNode) << c.children;
    }
}

TEST_F(ChatGroupEventTest, UserAddedCarriesTheWholeGroupButNotBuddyOrNotify)
{
    for (const std::string& xml : bothForms("ImGroupUserAdded.xml")) {
        // Both types are given because the event returns a base pointer, and the test has to name
        // the concrete record it expects behind it.
        const ImGroupUserAddedParams p = parsedMember<ImGroupUserAddedEvent, ImGroupUserAddedParams>(xml);
        EXPECT_EQ(p.userId, "u-305");
        EXPECT_EQ(p.userName, "Jörg Maier " + kGrin);
        EXPECT_EQ(p.userType, 3);     // WebChat
        EXPECT_EQ(p.acceptStatus, 0); // ConfPending
        // The message says buddy true and notify false; neither is read here.
        EXPECT_EQ(describe(p.group), "g-1042|u-201|Vertrieb Süd " + kGrin +
                                         "|private|conf|3|node3.example.net|-|notify|555 0188|u-202|c-88|vr-12|"
                                         "64/768/2500|ss-9|u-203|2|node2.example.net|ep-4|pl-6");
    }
    // With only a few elements present, the member's type stays 0 and its accept status 1, the
    // same number that the word "Pending" gives.
    const ImGroupUserAddedParams minimal =
        parsedMember<ImGroupUserAddedEvent, ImGroupUserAddedParams>(fixtureFile("events/ImGroupUserAdded-minimal.xml"));
    EXPECT_EQ(minimal.userId, "u-306");
    EXPECT_EQ(minimal.userType, 0);
    EXPECT_EQ(minimal.acceptStatus, 1);
    // Absent "private" reads false; everything else keeps its start value.
    EXPECT_EQ(describe(minimal.group), "g-7|||open|plain|0||-|notify|||||100/500/1000|||0|||");
}

TEST_F(ChatGroupEventTest, UserAddedWordsAndBitRates)
{
    // Accept words map as ConfPending 0, Pending 1 and ConfRejected 2. Because 1 is also the start
    // value, the other two rows are what prove that the word is read. "Sms" gives 2 but "sms"
    // falls back to 0. For bit rates, leading digits count, so "12kbit" gives 12, and an empty
    // highBitrate element keeps 1000. The group list reader differs on that last point and turns
    // an empty element into 0.
    const struct
    {
        const char* children;
        int32_t userType;
        int32_t acceptStatus;
        const char* bitrates;
        int32_t presenterNode;
    } cases[] = {
        {"<acceptStatus>ConfPending</acceptStatus><lowBitrate>64</lowBitrate>", 0, 0, "64/500/1000", 0},
        {"<acceptStatus>Pending</acceptStatus><userType>Sms</userType>", 2, 1, "100/500/1000", 0},
        {"<acceptStatus>ConfRejected</acceptStatus><userType>sms</userType>", 0, 2, "100/500/1000", 0},
        // Out of the int32 range saturates; its low 32 bits (100) would look plausible.
        {"<midBitrate>4294967396</midBitrate><highBitrate>99999999999</highBitrate><lowBitrate>-4</lowBitrate>", 0, 1,
         "-4/2147483647/2147483647", 0},
        {"<lowBitrate>2147483647</lowBitrate><midBitrate>12kbit</midBitrate><highBitrate></highBitrate>", 0, 1,
         "2147483647/12/1000", 0},
        {"<screenSharing><sessionId>s</sessionId><presenterNode>99999999999</presenterNode></screenSharing>", 0, 1,
         "100/500/1000", 2147483647},
    };
    for (const auto& c : cases) {
        const ImGroupUserAddedParams p = parsedMember<ImGroupUserAddedEvent, ImGroupUserAddedParams>(
            std::string("<ImGroupUserAdded><userId>u</userId>") + c.children + "</ImGroupUserAdded>");
        EXPECT_EQ(p.userType, c.userType) << c.children;
        EXPECT_EQ(p.acceptStatus, c.acceptStatus) << c.children;
        // Comparing the three rates together also shows that a row leaves the rates it does not
        // mention at their start values.
        EXPECT_EQ(std::to_string(p.group.lowBitrate) + "/" + std::to_string(p.group.midBitrate) + "/" +
                      std::to_string(p.group.highBitrate),
                  c.bitrates)
            << c.children;
        EXPECT_EQ(p.group.screenSharing.presenterNode, c.presenterNode) << c.children;
    }
}

TEST_F(ChatGroupEventTest, UserUpdatedFromFixture)
{
    for (const std::string& xml : bothForms("ImGroupUserUpdated.xml")) {
        const ImGroupUserUpdatedParams p = parsedMember<ImGroupUserUpdatedEvent, ImGroupUserUpdatedParams>(xml);
        // The member fields sit directly in this record, so they are repacked to reuse describe().
        // The order in the braces matters: userType and acceptStatus are both integers, and
        // swapping them would still compile.
        EXPECT_EQ(describe(ImGroupUserInfo{p.userId, p.userName, p.userType, p.acceptStatus}),
                  "u-305|Jörg Maier " + kGrin + "|4|2");
        EXPECT_EQ(p.groupId, "g-1042");
    }
    // An unrecognised type word gives 0, and a missing accept status leaves 1.
    const ImGroupUserUpdatedParams bare = parsedMember<ImGroupUserUpdatedEvent, ImGroupUserUpdatedParams>(
        "<ImGroupUserUpdated><userId>u-1</userId><userType>Unknown</userType></ImGroupUserUpdated>");
    EXPECT_EQ(bare.userType, 0);
    EXPECT_EQ(bare.acceptStatus, 1);
    // Just the bare message lacks groupId. A count of 3 would mean that the two fixture layouts
    // had logged it as well.
    EXPECT_EQ(log.sink().count("Can't find value for node=/ImGroupUserUpdated/groupId"), 1u);
}

TEST_F(ChatGroupEventTest, GroupListFromFixture)
{
    // Group list elements are read by different rules from the group inside a member-added
    // message. Here an absent "private" keeps its start value true, while there it reads false.
    // Buddy and notify are taken from the message here and ignored there.
    for (const std::string& xml : bothForms("ImGroupsEvent.xml")) {
        const ImGroupsParams p = parsed<ImGroupsEvent>(xml);
        EXPECT_EQ(p.rowCount, 2);
        // totalCount may exceed the number of groups delivered: here it is 9 while the list holds
        // 2.
        EXPECT_EQ(p.totalCount, 9);
        EXPECT_EQ(p.userId, "u-201");
        // Must be a fatal check, because the lines after it index into the vector.
        ASSERT_EQ(p.groups.size(), 2u);
        EXPECT_EQ(describe(p.groups[0]), kFullGroup);
        // The second group keeps every start value it is not given.
        EXPECT_EQ(describe(p.groups[1]), "g-7|u-3|Lager|private|plain|0||-|notify|||||100/500/1000|||0|||");
    }
}

TEST_F(ChatGroupEventTest, GroupListCountGatesAndBoundsButNeverPads)
{
    // The line break and spaces between the groups become text nodes, which must neither use up
    // the row count nor produce a group.
    const std::string twoGroups = "<ImGroup><groupId>a</groupId></ImGroup>\n  <ImGroup><groupId>b</groupId></ImGroup>";
    // The list holds as many groups as the smaller of rowCount and the elements present, and none
    // when rowCount is zero, negative, absent or not a number. So 1 keeps only "a", and 3 still
    // gives two groups. The stored rowCount is the number as read, even -4 or a saturated
    // 2147483647, so it must not be used as the size of the list.
    const struct
    {
        const char* rowCount;
        int32_t storedCount;
        std::vector<std::string> ids;
    } cases[] = {
        {" rowCount=\"2\"", 2, {"a", "b"}},
        {" rowCount=\"1\"", 1, {"a"}},
        {" rowCount=\"0\"", 0, {}},
        {" rowCount=\"-4\"", -4, {}},
        {"", 0, {}},
        {" rowCount=\"3\"", 3, {"a", "b"}},
        {" rowCount=\"2147483647\"", 2147483647, {"a", "b"}},
        {" rowCount=\"99999999999\"", 2147483647, {"a", "b"}},
        {" rowCount=\"many\"", 0, {}},
    };
    for (const auto& c : cases) {
        const ImGroupsParams p = parsed<ImGroupsEvent>(std::string("<ImGroupsEvent") + c.rowCount + ">\n  " +
                                                       twoGroups + "\n</ImGroupsEvent>");
        EXPECT_EQ(p.rowCount, c.storedCount) << c.rowCount;
        // Collecting the ids in list order checks the message order along with the number of
        // groups.
        std::vector<std::string> ids;
        for (const ImGroupInfo& group : p.groups) {
            ids.push_back(group.groupId);
        }
        EXPECT_EQ(ids, c.ids) << c.rowCount;
    }
    // A count without any group element gives no group.
    EXPECT_TRUE(parsed<ImGroupsEvent>("<ImGroupsEvent rowCount=\"5\"/>").groups.empty());
}

TEST_F(ChatGroupEventTest, OneGroupReadsElementChildrenOnly)
{
    // Each row starts from the default group and shows what a child changes. A session lacking
    // sessionId is dropped even when presenterId and endpointId are present; with one, a
    // presenterNode of "x" reads 0. Numbers stop at the first non-digit, so "12ab" gives 12, and
    // 4294967396 saturates to 2147483647. An element that is present but empty is still assigned:
    // highBitrate becomes 0 and private becomes false.
    const struct
    {
        const char* children;
        std::string expected;
    } cases[] = {
        // A session without "sessionId" is empty as a whole.
        {"<screenSharing><presenterId>p</presenterId><webParams><endpointId>e</endpointId></webParams>"
         "</screenSharing>",
         kDefaultGroup},
        {"<screenSharing><sessionId>s</sessionId><presenterNode>x</presenterNode></screenSharing>",
         "|||private|plain|0||-|notify|||||100/500/1000|s||0|||"},
        {"<lowBitrate>4294967396</lowBitrate><midBitrate>-4</midBitrate><highBitrate/>",
         "|||private|plain|0||-|notify|||||2147483647/-4/0|||0|||"},
        {"<midBitrate>99999999999999999999</midBitrate>",
         "|||private|plain|0||-|notify|||||100/2147483647/1000|||0|||"},
        // Case matters; a name given twice keeps the later value; comments and text are no field.
        {"<Name>x</Name><name>first</name><!-- note --><name>second</name>stray text<private/><notify>True</notify>",
         "||second|open|plain|0||-|-|||||100/500/1000|||0|||"},
        {"<groupNode>12ab</groupNode><buddy>true</buddy><groupType>ConfGroup</groupType>",
         "|||private|conf|12||buddy|notify|||||100/500/1000|||0|||"},
    };
    for (const auto& c : cases) {
        // Runs the same children once without whitespace and once surrounded by line breaks and
        // indentation; both must give the same record.
        for (const std::string& xml :
             {std::string("<ImGroupsEvent rowCount=\"1\"><ImGroup>") + c.children + "</ImGroup></ImGroupsEvent>",
              std::string("<ImGroupsEvent rowCount=\"1\">\n  <ImGroup>\n    ") + c.children +
                  "\n  </ImGroup>\n</ImGroupsEvent>"}) {
            const ImGroupsParams p = parsed<ImGroupsEvent>(xml);
            ASSERT_EQ(p.groups.size(), 1u) << xml;
            EXPECT_EQ(describe(p.groups[0]), c.expected) << xml;
        }
    }
    // An index past the node set is a group at its start values, not a crash.
    EXPECT_EQ(describe(parseImGroup(nullptr, 0)), kDefaultGroup);
    // A null session node is accepted too and gives an empty session.
    EXPECT_EQ(describe(parseScreenSharingSession(nullptr)), "||0|||");
}

TEST_F(ChatGroupEventTest, MemberListFromFixtureAndItsCount)
{
    for (const std::string& xml : bothForms("ImGroupUsersEvent.xml")) {
        const ImGroupUsersParams p = parsed<ImGroupUsersEvent>(xml);
        EXPECT_EQ(p.rowCount, 3);
        EXPECT_EQ(p.totalCount, 8);
        EXPECT_EQ(p.groupId, "g-1042");
        ASSERT_EQ(p.users.size(), 3u);
        EXPECT_EQ(describe(p.users[0]), "u-201|Anna Berg|1|1");
        EXPECT_EQ(describe(p.users[1]), "u-305|Jörg Maier " + kGrin + "|2|0");
        // A member given only an id keeps an empty name, type 0 and accept status 1.
        EXPECT_EQ(describe(p.users[2]), "u-306||0|1");
    }
    // A foreign element, a comment and whitespace stand between the ids, and none of them may
    // count as a member.
    const std::string users = "<userId>a</userId>\n  <note>x</note>\n  <userId>b</userId><!-- c --><userId>c</userId>";
    // Here the row count is just a gate. Any positive value admits all the members, so 1 still
    // gives three, while zero, a negative value or a missing attribute gives none. This differs
    // from the group list, where 1 would cut the list to one entry.
    const struct
    {
        const char* rowCount;
        size_t users;
    } cases[] = {{" rowCount=\"1\"", 3},
                 {" rowCount=\"0\"", 0},
                 {" rowCount=\"-4\"", 0},
                 {"", 0},
                 {" rowCount=\"2147483647\"", 3}};
    for (const auto& c : cases) {
        const ImGroupUsersParams p = parsed<ImGroupUsersEvent>(std::string("<ImGroupUsersEvent groupId=\"g\"") +
                                                               c.rowCount + ">\n  " + users + "\n</ImGroupUsersEvent>");
        EXPECT_EQ(p.users.size(), c.users) << c.rowCount;
        // groupId is filled whatever the row count, even when the member list stays empty.
        EXPECT_EQ(p.groupId, "g");
    }
}

TEST_F(ChatGroupEventTest, RepliesAreTheReplyElementsOnly)
{
    for (const std::string& xml : bothForms("WcGroupsRepliesEvent.xml")) {
        const WcGroupsReplies p = parsed<WcGroupsRepliesEvent>(xml);
        EXPECT_EQ(p.groupId, "g-1042");
        ASSERT_EQ(p.replies.size(), 3u) << xml;
        EXPECT_EQ(p.replies[0].name, "Begrüßung");
        EXPECT_EQ(p.replies[0].text, "Guten Tag, wie kann ich helfen? " + kGrin);
        // A bare ampersand is not allowed in XML text or attributes, so finding one here shows
        // that the value arrives unescaped.
        EXPECT_EQ(p.replies[1].text, "Vielen Dank & auf Wiedersehen");
        EXPECT_EQ(p.replies[2].name, "Warten");
    }
    // Replies have no row count; they are picked by element name alone. Of the four elements two
    // are WcReply, and an attribute missing from one leaves that field empty without dropping the
    // reply.
    const WcGroupsReplies mixed = parsed<WcGroupsRepliesEvent>(
        "<WcGroupsRepliesEvent groupId=\"g\"><other name=\"o\"/><WcReply name=\"a\"/><!-- c -->\n"
        "<other name=\"o\"/>\n<WcReply text=\"t\"/>\n</WcGroupsRepliesEvent>");
    ASSERT_EQ(mixed.replies.size(), 2u);
    EXPECT_EQ(mixed.replies[0].name, "a");
    EXPECT_EQ(mixed.replies[0].text, "");
    EXPECT_EQ(mixed.replies[1].text, "t");
    // The root holds nothing but a line break, which must not turn into an empty reply.
    const WcGroupsReplies none =
        parsed<WcGroupsRepliesEvent>("<WcGroupsRepliesEvent groupId=\"g\">\n</WcGroupsRepliesEvent>");
    EXPECT_EQ(none.groupId, "g");
    EXPECT_TRUE(none.replies.empty());
}

TEST_F(ChatGroupEventTest, WebChatUsersReadTheRootTheyAreBuiltFor)
{
    for (const char* root : {"WcUserAdded", "WcUserRemoved", "extWebUserAdded", "extWebUserRemoved"}) {
        for (const std::string& xml : bothForms(std::string(root) + ".xml")) {
            const WcUserParams p = parsedWcUser(root, xml);
            EXPECT_EQ(p.eventPath, std::string("/") + root);
            EXPECT_EQ(p.userId, "u-9001");
            EXPECT_EQ(p.name, "Besucher " + kGrin);
            // The room id contains the root name, so it differs between the four fixtures and
            // shows that each message was read from its own file.
            EXPECT_EQ(p.roomId, std::string("room-") + root);
            EXPECT_EQ(p.extension, "4711");
        }
    }
    // Another root's message fills nothing but keeps the path.
    const WcUserParams other = parsedWcUser("WcUserAdded", fixtureFile("events/WcUserRemoved.xml"));
    EXPECT_EQ(other.eventPath, "/WcUserAdded");
    EXPECT_EQ(other.userId, "");
    EXPECT_EQ(other.roomId, "");
    // One line for each of userId, name, roomId and extension. The matching WcUserAdded fixture
    // read earlier in the loop must have added none.
    EXPECT_EQ(log.sink().count("Can't find attribute for node=/WcUserAdded"), 4u);
}

// Text that is no XML, a cut message, and a root in a namespace (which "/Root"
// does not select): every event is delivered with its record at start values.
TEST_F(ChatGroupEventTest, UnreadableOrForeignMessagesGiveStartValues)
{
    using Read = std::function<std::string(const std::string&)>;
    // Each case names the text expected for input that cannot be parsed and, where it differs, for
    // a root in a namespace. An empty second string means both are the same. They differ for the
    // two events that always assign privateGroup: it stays true when there is no document, and
    // turns false when there is one but the element is not found.
    const struct
    {
        const char* root;
        Read read;
        std::string defaults;
        // A namespaced root is XML: the flags that are always assigned read false.
        std::string namespaced;
    } events[] = {
        {"ImGroupUpdated",
         [](const std::string& x) {
             const ImGroupUpdatedParams p = parsed<ImGroupUpdatedEvent>(x);
             return p.groupId + p.name + (p.privateGroup ? "private" : "open") + std::to_string(p.groupNode);
         },
         "private0", "open0"},
        {"ImGroupRemoved", [](const std::string& x) { return parsed<ImGroupRemovedEvent>(x).groupId; }, "", ""},
        {"ImGroupUserRemoved", [](const std::string& x) { return parsed<ImGroupUserRemovedEvent>(x).userId; }, "", ""},
        {"imHistoryGroupUpToDate", [](const std::string& x) { return parsed<ImHistGrUpToDateEvent>(x).groupId; }, "",
         ""},
        {"imGroupUsersUpToDate", [](const std::string& x) { return parsed<ImGrUsrUpToDateEvent>(x).groupId; }, "", ""},
        {"ImGroupUserAdded",
         [](const std::string& x) {
             const auto p = parsedMember<ImGroupUserAddedEvent, ImGroupUserAddedParams>(x);
             return describe(ImGroupUserInfo{p.userId, p.userName, p.userType, p.acceptStatus}) + "|" +
                    describe(p.group);
         },
         "||0|1|" + kDefaultGroup, "||0|1||||open|plain|0||-|notify|||||100/500/1000|||0|||"},
        {"ImGroupUserUpdated",
         [](const std::string& x) {
             const auto p = parsedMember<ImGroupUserUpdatedEvent, ImGroupUserUpdatedParams>(x);
             return describe(ImGroupUserInfo{p.userId, p.userName, p.userType, p.acceptStatus}) + "|" + p.groupId;
         },
         "||0|1|", ""},
        {"ImGroupsEvent",
         [](const std::string& x) {
             const ImGroupsParams p = parsed<ImGroupsEvent>(x);
             return std::to_string(p.rowCount) + "|" + p.userId + "|" + std::to_string(p.groups.size());
         },
         "0||0", ""},
        {"ImGroupUsersEvent",
         [](const std::string& x) {
             const ImGroupUsersParams p = parsed<ImGroupUsersEvent>(x);
             return std::to_string(p.rowCount) + "|" + p.groupId + "|" + std::to_string(p.users.size());
         },
         "0||0", ""},
        {"WcGroupsRepliesEvent",
         [](const std::string& x) {
             const WcGroupsReplies p = parsed<WcGroupsRepliesEvent>(x);
             return p.groupId + "|" + std::to_string(p.replies.size());
         },
         "|0", ""},
        {"WcUserAdded",
         [](const std::string& x) {
             const WcUserParams p = parsedWcUser("WcUserAdded", x);
             return p.eventPath + "|" + p.userId + p.name + p.roomId + p.extension;
         },
         "/WcUserAdded|", ""},
    };
    for (const auto& e : events) {
        const std::string root = e.root;
        // The content is filled with plausible values on purpose. If a reader kept anything from a
        // broken message, "g", "u" or a nonzero count would show up in the result.
        const std::string body = "<groupId>g</groupId><userId>u</userId><ImGroup><groupId>g</groupId></ImGroup>"
                                 "<WcReply name=\"n\"/>";
        const std::string attributes = " rowCount=\"1\" groupId=\"g\" userId=\"u\"";
        // Four unreadable inputs: empty text, plain words, a message that ends before its closing
        // tag, and one with mismatched tags. The helpers also expect parse() to return true for
        // them, so an unreadable message still counts as delivered.
        for (const std::string& xml :
             {std::string(), std::string("not xml at all"), "<" + root + attributes + ">" + body,
              "<" + root + attributes + "><a></b></" + root + ">"}) {
            EXPECT_EQ(e.read(xml), e.defaults) << xml;
        }
        // A default namespace also applies to the child elements, so neither the root nor its
        // content matches an unprefixed path.
        const std::string namespaced = "<" + root + " xmlns=\"urn:x\"" + attributes + ">" + body + "</" + root + ">";
        EXPECT_EQ(e.read(namespaced), e.namespaced.empty() ? e.defaults : e.namespaced) << namespaced;
    }
}

TEST_F(ChatGroupEventTest, MissingElementsAreLoggedWithTheirPaths)
{
    // "groupID" differs from "groupId" only in case, which is enough for the element to count as
    // missing. The record is ignored because this test looks at the log.
    parsed<ImGroupRemovedEvent>("<ImGroupRemoved>\n  <groupID>g</groupID>\n</ImGroupRemoved>");
    EXPECT_EQ(log.sink().count("Can't find value for node=/ImGroupRemoved/groupId"), 1u);
    parsed<ImGroupsEvent>("<ImGroupsEvent xmlns=\"urn:x\" rowCount=\"1\"/>");
    // The message does carry rowCount, yet it is logged as missing along with totalCount and
    // userId, because the namespaced root is not found in the first place.
    EXPECT_EQ(log.sink().count("Can't find attribute for node=/ImGroupsEvent"), 3u);
}
