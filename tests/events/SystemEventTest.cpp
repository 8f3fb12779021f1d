/*
 * Feeds fixture documents and short hand-written XML to the logout, password, update-log,
 * emergency-call and queue events, then checks parse's result, the fields left in params() and the
 * log lines written on the way. Nested results are first flattened to text by the describe
 * overloads, so a whole list compares as one string and a mismatch is readable. Queue cases mostly
 * go through parseQueue, whose five lines have a fixed order that the tests index. Cases of one
 * loop share the log capture, so a loop that counts lines per case clears the sink before each
 * parse.
 */
#include "CompactXml.h"
#include "protocol/events/EmergencyCallEvent.h"
#include "protocol/events/LogoutEvent.h"
#include "protocol/events/PswChangedEvent.h"
#include "protocol/events/QueueMonitorUpdateEvent.h"
#include "protocol/events/UpdateLogEvent.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The name is wide text, so it goes through toUtf8 to be comparable with the narrow literals in
// the cases: name A with level 1 gives "A=1".
std::string describe(const LogGroup& g)
{
    return toUtf8(g.name) + "=" + std::to_string(g.level);
}

// The slash stays when a part is empty, so a user with only the extension 202 reads "/202" and
// differs from one with only a name.
std::string describe(const EmergencyCallUser& u)
{
    return u.name + "/" + u.ext;
}

// The part that added and updated calls have in common. Priority 9 without the flag for u-2 gives
// "sess-1|9|-|u-2".
std::string describe(const QueueCallUpdate& c)
{
    return c.sessionId + "|" + std::to_string(c.callPriority) + "|" + (c.isQcb ? "qcb" : "-") + "|" + c.assignedUser;
}

std::string describe(const QueueCall& c)
{
    // The cast selects the overload for the base part; without it the call would pick this same
    // function and recurse without end. A call with only session "a" gives "a|0|-||0|||": no user,
    // start time 0, then three empty texts.
    return describe(static_cast<const QueueCallUpdate&>(c)) + "|" + std::to_string(c.startTime) + "|" + c.callerPhone +
           "|" + c.callerDisplay + "|" + c.mediaType;
}

// Lets describeAll take lists of plain text, such as the session order, in the same way as lists
// of structs.
std::string describe(const std::string& text)
{
    return text;
}

// The describe overloads for the element types must stand above this template. Names are looked up
// where it is defined, and a later overload would be found only through the argument's own
// namespace, which this unnamed one is not.
template <typename List> std::string describeAll(const List& list)
{
    std::string out;
    for (const auto& item : list) {
        // The separator depends on the text so far, not on the position, so empty items at the
        // front leave no trace: a list holding one empty string looks like an empty list.
        out += (out.empty() ? "" : "; ") + describe(item);
    }
    return out;
}

// An event with no texts and no users that succeeded reads "|||ok||": time, location and device
// empty, the flag, then an empty cause and an empty user list.
std::string describe(const EmergencyCall& e)
{
    return e.startTime + "|" + e.locationName + "|" + e.deviceID + "|" + (e.success ? "ok" : "failed") + "|" +
           e.failureCause + "|" + describeAll(e.users);
}

// parse's result and the whole queue change as one line per list.
std::pair<bool, std::vector<std::string>> parseQueue(const std::string& xml)
{
    QueueMonitorUpdateEvent event;
    const bool ok = event.parse(xml);
    const QueueMonitorChanges& q = event.params();
    // The order is group and box time, session order, added, updated, removed; tests pick the
    // added calls as element 2, so a new line belongs at the end. The texts are built before event
    // goes away, so nothing returned refers to it.
    return {ok,
            {q.groupId + "@" + std::to_string(q.currentBoxTime), describeAll(q.sessionsOrder),
             describeAll(q.addedCalls), describeAll(q.updatedCalls), describeAll(q.removedCalls)}};
}

// A queue change whose added call has the given children.
std::string queueWithCall(const std::string& children)
{
    // The groupId is needed, since a change without one fails. The root's name is not: other cases
    // use "Q" instead and still succeed.
    return "<QueueMonitorGroupSessionsUpdate><groupId>g</groupId><updateData><addedCalls><call>" + children +
           "</call></addedCalls></updateData></QueueMonitorGroupSessionsUpdate>";
}

// GoogleTest creates a new object for each TEST_F, so the capture starts anew per test but not per
// case.
class SystemEventTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
};

// A hex escape takes in all hex digits that follow it, so the bytes stay in a constant of their
// own and are joined to other text with +.
const char* const kSmile = "\xF0\x9F\x98\x80"; // U+1F600, outside the BMP

} // namespace

// Only the exact attribute value gives mode 4. Other case, a trailing blank, a child element
// instead of the attribute, a namespace or unreadable text give 1, and parse still returns true.
TEST_F(SystemEventTest, LogoutIsForcedOnlyForTheExactWord)
{
    const std::string fixture = fixtureFile("events/Logout.xml");
    const struct
    {
        std::string xml;
        int32_t mode;
    } cases[] = {
        {fixture, 4},
        {"<Logout\n  mode=\"forced\">\n</Logout>", 4},
        {"<Logout mode=\"Forced\"/>", 1},
        {"<Logout mode=\"forced \"/>", 1},
        {"<Logout mode=\"normal\"/>", 1},
        {"<Logout mode=\"\"/>", 1},
        {"<Logout/>", 1},
        {"<Logout><mode>forced</mode></Logout>", 1},
        {"no xml", 1},
        {"<Logout xmlns=\"urn:x\" mode=\"forced\"/>", 1},
    };
    for (const auto& c : cases) {
        LogoutEvent event;
        EXPECT_TRUE(event.parse(c.xml)) << c.xml;
        EXPECT_EQ(event.params().mode, c.mode) << c.xml;
    }
    // The sink is not cleared in the loop, so this counts over all ten cases together; a new case
    // without the attribute may change the number.
    EXPECT_EQ(log.sink().count("Can't find attribute for node=/Logout"), 1u);
}

TEST_F(SystemEventTest, DevicePasswordIsReadButNeverLogged)
{
    const std::string fixture = fixtureFile("events/DevicePswChanged.xml");
    // The markup characters, the umlaut and the four-byte character show that escaped text is
    // resolved and that its bytes are kept.
    const std::string password = std::string("Geheim-7<x>ü") + kSmile;
    const struct
    {
        std::string xml;
        std::string newPsw;
        // One line is expected when a readable document has no NewPsw in the right place, be it
        // absent or hidden by a namespace. An element that is present but empty logs nothing, and
        // neither does text that is no XML.
        size_t missLines;
    } cases[] = {
        {fixture, password, 0},
        {compactXml(fixture), password, 0},
        {"<DevicePswChanged><NewPsw/></DevicePswChanged>", "", 0},
        {"<DevicePswChanged/>", "", 1},
        {"no xml", "", 0},
        {"<DevicePswChanged xmlns=\"urn:x\"><NewPsw>secret-1</NewPsw></DevicePswChanged>", "", 1},
    };
    for (const auto& c : cases) {
        log.sink().clear();
        PswChangedEvent event;
        EXPECT_TRUE(event.parse(c.xml)) << c.xml;
        EXPECT_EQ(event.params().newPsw, c.newPsw) << c.xml;
        EXPECT_EQ(log.sink().count("Can't find value for node=/DevicePswChanged/NewPsw"), c.missLines) << c.xml;
        // Two fragments are searched because the cases carry two passwords. "Geheim" has no
        // character that XML escapes, so it would also be found in a line that quotes the
        // document's raw text. The namespaced password must stay out of the log although it is not
        // delivered.
        for (const std::string& line : log.sink().messages()) {
            EXPECT_EQ(line.find("Geheim"), std::string::npos) << line;
            EXPECT_EQ(line.find("secret-1"), std::string::npos) << line;
        }
    }
}

TEST_F(SystemEventTest, UpdateLogSizeAndGroups)
{
    const std::string fixture = fixtureFile("events/UpdateLogEvent.xml");
    const std::string fromFixture = std::string("Connector=3; Ansage ") + kSmile + "=-2";
    const struct
    {
        std::string xml;
        // Saturates at the 32-bit bound, so 99999999999 becomes INT32_MAX, while -4 passes
        // unchanged: there is no floor at zero.
        int32_t logSizeMb;
        // A group with an empty name is dropped, and a level that is no number reads as 0, hence
        // "A=0" for the case with level "x". Groups below another child of the root are not found.
        std::string groups;
        // Counts a missing element only: "mb" is found but unusable, so it reads as 0 without a
        // line.
        size_t sizeMissLines;
    } cases[] = {
        {fixture, 50, fromFixture, 0},
        {compactXml(fixture), 50, fromFixture, 0},
        {"<UpdateLogEvent><groups><g name=\"A\" level=\"1\"/></groups></UpdateLogEvent>", 0, "A=1", 1},
        {"<UpdateLogEvent><logSizeMb>99999999999</logSizeMb></UpdateLogEvent>", INT32_MAX, "", 0},
        {"<UpdateLogEvent><logSizeMb>-4</logSizeMb></UpdateLogEvent>", -4, "", 0},
        {"<UpdateLogEvent><logSizeMb>mb</logSizeMb></UpdateLogEvent>", 0, "", 0},
        // Only the first "groups" counts; its character data and comments are no groups.
        {"<UpdateLogEvent><logSizeMb>1</logSizeMb><groups>text<!-- c --><g name=\"A\" level=\"x\"/>"
         "<g name=\"\" level=\"1\"/></groups><groups><g name=\"B\" level=\"2\"/></groups></UpdateLogEvent>",
         1, "A=0", 0},
        {"<UpdateLogEvent><logSizeMb>1</logSizeMb><other><groups><g name=\"A\" level=\"1\"/></groups></other>"
         "</UpdateLogEvent>",
         1, "", 0},
        {"no xml", 0, "", 0},
        {"<UpdateLogEvent xmlns=\"urn:x\"><logSizeMb>5</logSizeMb></UpdateLogEvent>", 0, "", 1},
    };
    for (const auto& c : cases) {
        log.sink().clear();
        UpdateLogEvent event;
        EXPECT_TRUE(event.parse(c.xml)) << c.xml;
        EXPECT_EQ(event.params().logSizeMb, c.logSizeMb) << c.xml;
        EXPECT_EQ(describeAll(event.params().groups), c.groups) << c.xml;
        EXPECT_EQ(log.sink().count("Can't find value for node=/UpdateLogEvent/logSizeMb"), c.sizeMissLines) << c.xml;
    }
    // Wide names hold code points, whatever their UTF-8 length.
    UpdateLogEvent event;
    event.parse(fixture);
    ASSERT_EQ(event.params().groups.size(), 2u);
    // The loop sees names only after toUtf8, which could undo a matching mistake in reading, so
    // the wide text is compared directly here.
    EXPECT_EQ(event.params().groups[1].name, L"Ansage \U0001F600");
    EXPECT_TRUE(readLogGroups(nullptr).empty());
}

TEST_F(SystemEventTest, EmergencyCallSuccessAndUsers)
{
    const std::string succeeded = fixtureFile("events/EmergencyCallEvent.xml");
    const std::string failed = fixtureFile("events/EmergencyCallEvent-failed.xml");
    // The start time is kept as text, whatever its form; the failed fixture has digits only. The
    // empty place after "ok" is the cause, and the second user has no name.
    const std::string fromSucceeded =
        std::string("2026-12-13T01:02:03Z|Haus B, 3. Stock ") + kSmile + "|4711|ok||Jörg Groß/201; /202";
    const struct
    {
        std::string xml;
        // A user with neither name nor extension is dropped: otherwise the case with the
        // commented-out user would end in "y/7; /". Users outside "users" are not read either.
        std::string call;
        // One line only when a readable event says the call failed and gives no cause. Unreadable
        // text also counts as failed but logs no such miss.
        size_t causeMissLines;
    } cases[] = {
        // A call that went through does not read its cause.
        {succeeded, fromSucceeded, 0},
        {compactXml(succeeded), fromSucceeded, 0},
        {failed, "1702425600|Lager|4712|failed|trunk busy|", 0},
        {compactXml(failed), "1702425600|Lager|4712|failed|trunk busy|", 0},
        // No "success" counts as succeeded; any other word, "TRUE" included, as failed.
        {"<EmergencyCallEvent><failureCause>c</failureCause></EmergencyCallEvent>", "|||ok||", 0},
        {"<EmergencyCallEvent><success>TRUE</success><failureCause>c</failureCause></EmergencyCallEvent>",
         "|||failed|c|", 0},
        {"<EmergencyCallEvent><success>false</success></EmergencyCallEvent>", "|||failed||", 1},
        // First element anywhere; the last "name" and "ext" of a user win.
        {"<EmergencyCallEvent><a><deviceID>1</deviceID></a><deviceID>2</deviceID><users><user><name>x</name>"
         "<name>y</name><ext>7</ext></user><user><!-- none --></user></users><user><name>out</name></user>"
         "</EmergencyCallEvent>",
         "||1|ok||y/7", 0},
        // Unreadable: defaults, failed. A namespace hides "success", so it reads as succeeded.
        {"no xml", "|||failed||", 0},
        {"<EmergencyCallEvent xmlns=\"urn:x\"><success>false</success><users><user><name>n</name></user></users>"
         "</EmergencyCallEvent>",
         "|||ok||", 0},
    };
    for (const auto& c : cases) {
        log.sink().clear();
        EmergencyCallEvent event;
        EXPECT_TRUE(event.parse(c.xml)) << c.xml;
        EXPECT_EQ(describe(event.params()), c.call) << c.xml;
        EXPECT_EQ(log.sink().count("Can't find value for node=//failureCause"), c.causeMissLines) << c.xml;
    }
    log.sink().clear();
    EmergencyCallEvent bare;
    bare.parse("<EmergencyCallEvent/>");
    // An empty root is still readable, so each of these lookups runs and reports its own miss
    // exactly once.
    for (const char* path : {"//locationName", "//deviceID", "//startTime", "//success"}) {
        EXPECT_EQ(log.sink().count(std::string("Can't find value for node=") + path), 1u) << path;
    }
    // A missing "success" counts as succeeded, so the cause is not looked up and cannot be missed.
    EXPECT_EQ(log.sink().count("Can't find value for node=//failureCause"), 0u);
}

TEST_F(SystemEventTest, QueueChangeFromFixtures)
{
    const std::string full = fixtureFile("events/QueueMonitorGroupSessionsUpdate.xml");
    const std::string minimal = fixtureFile("events/QueueMonitorGroupSessionsUpdate-minimal.xml");
    // The lines follow parseQueue's order. The box time 1702425600123 does not fit in 32 bits, so
    // it also shows that the field is wider.
    const std::vector<std::string> fromFull = {"cg-5@1702425600123", "sess-2; sess-1",
                                               std::string("sess-2|5|qcb|u-1|1702425599000|+49301234|Groß, Jörg ") +
                                                   kSmile + "|voice",
                                               // An update keeps the queue data only.
                                               "sess-1|9|-|u-2", "sess-0"};
    // A group id alone is enough for success: the time defaults to 0 and the four lists stay
    // empty.
    const std::vector<std::string> fromMinimal = {"cg-6@0", "", "", "", ""};
    // Each fixture runs as stored and compacted against the same lines, so whitespace between
    // elements must not change the result.
    for (const auto& [xml, lists] :
         {std::make_pair(full, fromFull), std::make_pair(compactXml(full), fromFull),
          std::make_pair(minimal, fromMinimal), std::make_pair(compactXml(minimal), fromMinimal)}) {
        log.sink().clear();
        EXPECT_EQ(parseQueue(xml), std::make_pair(true, lists)) << xml;
        // The queue event's own reads write nothing.
        EXPECT_TRUE(log.sink().messages().empty());
    }
}

TEST_F(SystemEventTest, QueueChangeFailsWholeOnAnyCallWithoutSession)
{
    const struct
    {
        std::string xml;
        // False when a call in any of the three lists has no session, or when groupId is missing
        // or empty. An empty sessionId counts as none.
        bool ok;
        // Calls read before the bad one remain after a failure and later ones are not added: of a,
        // a call without session, and c, only a is left. Callers must therefore check parse's
        // result before using params().
        const char* added;
    } cases[] = {
        {"<Q><groupId>g</groupId><updateData><addedCalls><call><sessionId>a</sessionId></call><call><callPriority>1"
         "</callPriority></call><call><sessionId>c</sessionId></call></addedCalls></updateData></Q>",
         false, "a|0|-||0|||"},
        {"<Q><groupId>g</groupId><updateData><updatedCalls><call><sessionId></sessionId></call></updatedCalls>"
         "</updateData></Q>",
         false, ""},
        {"<Q><groupId>g</groupId><updateData><removedCalls><call/></removedCalls></updateData></Q>", false, ""},
        // Calls outside "updateData" are not read.
        {"<Q><groupId>g</groupId><addedCalls><call/></addedCalls></Q>", true, ""},
        {"<Q><groupId></groupId></Q>", false, ""},
        {"<Q><currentBoxTime>5</currentBoxTime></Q>", false, ""},
        {"no xml", false, ""},
        {"<Q xmlns=\"urn:x\"><groupId>g</groupId></Q>", false, ""},
    };
    for (const auto& c : cases) {
        const auto [ok, lists] = parseQueue(c.xml);
        EXPECT_EQ(ok, c.ok) << c.xml;
        EXPECT_EQ(lists[2], c.added) << c.xml;
    }
}

TEST_F(SystemEventTest, QueueCallNumbersAndFlags)
{
    const struct
    {
        std::string children;
        // Numbers keep their leading digits, so "12x" gives 12 and "77s" gives 77, and an empty
        // element gives 0. The flag needs the exact word "true"; "True" leaves it off.
        const char* call;
    } cases[] = {
        {"<sessionId>s</sessionId><callPriority>12x</callPriority><startTime>77s</startTime>", "s|12|-||77|||"},
        {"<sessionId>s</sessionId><callPriority/><startTime/>", "s|0|-||0|||"},
        {"<sessionId>s</sessionId><isQcb>True</isQcb>", "s|0|-||0|||"},
        {"<sessionId>s</sessionId><isQcb>true</isQcb>", "s|0|qcb||0|||"},
        // A repeated child overwrites; unknown children, text and comments are skipped.
        {"<sessionId>s</sessionId>text<!-- c --><x>1</x><sessionId>t</sessionId><mediaType>chat</mediaType>",
         "t|0|-||0|||chat"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseQueue(queueWithCall(c.children)).second[2], c.call) << c.children;
    }
    // A null element gives a call with default fields instead of being dereferenced.
    EXPECT_EQ(describe(readQueueCall(nullptr)), "|0|-||0|||");
}

// Out of range, a number reads as the nearest bound of its field's type.
TEST_F(SystemEventTest, QueueNumbersSaturateAtTheirTypesBounds)
{
    // A thousand digits exceed every built-in integer type, so clamping cannot rely on first
    // reading into a wider one.
    const std::string nines(1000, '9');
    const struct
    {
        // The same text goes into fields of both widths, so one case shows both bounds: 2147483648
        // is clamped to INT32_MAX as a priority but kept as a time.
        std::string text;
        int32_t priority;
        int64_t time;
    } cases[] = {
        {"2147483647", INT32_MAX, 2147483647},
        {"2147483648", INT32_MAX, 2147483648LL},
        {"-2147483648", INT32_MIN, -2147483648LL},
        {"-2147483649", INT32_MIN, -2147483649LL},
        {"9223372036854775807", INT32_MAX, INT64_MAX},
        {"9223372036854775808", INT32_MAX, INT64_MAX},
        {"-9223372036854775808", INT32_MIN, INT64_MIN},
        {"-9223372036854775809", INT32_MIN, INT64_MIN},
        {nines, INT32_MAX, INT64_MAX},
        {"-" + nines, INT32_MIN, INT64_MIN},
        {nines + "x", INT32_MAX, INT64_MAX},
        // Not numbers: the leading digits, or 0.
        {" +7", 7, 7},
        {"12x", 12, 12},
        {"x12", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string call = "<call><sessionId>s</sessionId><callPriority>" + c.text +
                                 "</callPriority><startTime>" + c.text + "</startTime></call>";
        QueueMonitorUpdateEvent event;
        // The same call is put in both lists; the updated one keeps its priority and ignores the
        // start time. ASSERT stops the case here, as the values below mean nothing after a failed
        // parse.
        ASSERT_TRUE(event.parse("<Q><groupId>g</groupId><currentBoxTime>" + c.text +
                                "</currentBoxTime><updateData><addedCalls>" + call + "</addedCalls><updatedCalls>" +
                                call + "</updatedCalls></updateData></Q>"));
        const QueueMonitorChanges& q = event.params();
        EXPECT_EQ(q.currentBoxTime, c.time);
        ASSERT_EQ(q.addedCalls.size(), 1u);
        EXPECT_EQ(q.addedCalls[0].callPriority, c.priority);
        EXPECT_EQ(q.addedCalls[0].startTime, c.time);
        ASSERT_EQ(q.updatedCalls.size(), 1u);
        EXPECT_EQ(q.updatedCalls[0].callPriority, c.priority);
    }
}
