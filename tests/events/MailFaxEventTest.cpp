/*
 * Parses voicemail and fax event documents and compares the resulting records with expected text.
 * A table maps a root element's name to a function that builds the event, parses the XML and
 * flattens its record through the matching summary overload into one line of fields split by bars.
 * The tests feed that table with fixture files, broken documents and small inline documents, so an
 * expected string is read by field position. Wide texts, pointer results, constructor defaults and
 * the list reader are checked directly on the records, and a log capture made for each test counts
 * the parser's messages.
 */
#include "CompactXml.h"
#include "protocol/events/FaxIncomingDeleteEvent.h"
#include "protocol/events/FaxIncomingReadyEvent.h"
#include "protocol/events/FaxIncomingUpdateEvent.h"
#include "protocol/events/FaxQueuedEvent.h"
#include "protocol/events/FaxSentDeleteEvent.h"
#include "protocol/events/FaxTransmissionCompletedEvent.h"
#include "protocol/events/FaxTransmissionProgressEvent.h"
#include "protocol/events/FaxTransmissionScheduledEvent.h"
#include "protocol/events/FaxTransmissionStartedEvent.h"
#include "protocol/events/FaxTransmitFailedEvent.h"
#include "protocol/events/FaxUpToDateEvent.h"
#include "protocol/events/GreetInfoEvent.h"
#include "protocol/events/MailboxNodeChanged.h"
#include "protocol/events/MailboxUpToDateEvent.h"
#include "protocol/events/MailDeleteEvent.h"
#include "protocol/events/MailIncomingReadyEvent.h"
#include "protocol/events/MailSendEvent.h"
#include "protocol/events/MailTranscriptionReadyEvent.h"
#include "protocol/events/MailUpdateEvent.h"
#include "protocol/events/VODStateEvent.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Each record on one line, fields in record order, wide texts left out (they
// are compared with wide literals where they matter).
class Line
{
public:
    // The bar goes in front of every value but the first, so empty fields stay visible: two empty
    // strings and a zero give "||0". Adding a field to a summary therefore shifts the expected
    // strings of that record in several tests.
    template <typename T> Line& operator<<(const T& value)
    {
        if (!m_first) {
            m_out << '|';
        }
        m_first = false;
        m_out << value;
        return *this;
    }
    std::string str() const { return m_out.str(); }

private:
    std::ostringstream m_out;
    // Tracked apart from the stream, because an empty first value leaves the stream empty and yet
    // needs a bar after it.
    bool m_first = true;
};

std::string summary(const _FaxUpToDate& p)
{
    // The temporary Line lives to the end of the full expression, and the operator returns a
    // reference to it, so str() can be called on the chain.
    return (Line() << p.box).str();
}
std::string summary(const _FaxQueuedParams& p)
{
    // The fixture gives "41|msg-7|fs-1001|03|11|20": two ids, the session, the position as text,
    // then status and cause as numbers.
    return (Line() << p.monitorCrossRefID << p.eventMsgID << p.faxSessionID << p.queuePosition << p.status << p.cause)
        .str();
}
std::string summary(const _FaxSentDeleteParams& p)
{
    return (Line() << p.monitorCrossRefID << p.faxSessionID << p.status << p.cause).str();
}
std::string summary(const _FaxTransmitStartedParams& p)
{
    return (Line() << p.monitorCrossRefID << p.faxSessionID << p.status << p.cause).str();
}
std::string summary(const _FaxTransmitProgressParams& p)
{
    return (Line() << p.monitorCrossRefID << p.faxSessionID << p.transmittedPages).str();
}
std::string summary(const _FaxTransmitCompletedParams& p)
{
    return (Line() << p.monitorCrossRefID << p.faxSessionID << p.startTime << p.status << p.cause << p.numberOfPages
                   << p.docName << p.toNumber << p.toName)
        .str();
}
std::string summary(const _FaxTransmitScheduledParams& p)
{
    return (Line() << p.monitorCrossRefID << p.faxSessionID << p.startTime << p.status << p.cause << p.when2Send
                   << p.numberOfPages << p.currentPage << p.docName << p.toNumber << p.toName)
        .str();
}
std::string summary(const _FaxTransmitFailedParams& p)
{
    // The description comes last, so a record without one ends in a bar, as in "|||0|0|". The
    // status word test cuts that bar off.
    return (Line() << p.monitorCrossRefID << p.eventMsgID << p.faxSessionID << p.errorCode << p.cause
                   << p.errorDescription)
        .str();
}
std::string summary(const _FaxIncomingReadyParams& p)
{
    // No boolalpha is set on the stream, so a bool prints as 1 or 0. The page count is the sixth
    // field and the file format the tenth; these are the two that parsing fills when the document
    // names neither.
    return (Line() << p.monitorCrossRefID << p.faxSessionID << p.ownerId << p.ownerType << p.received << p.numberOfPages
                   << p.from << p.fromName << p.callerName << p.fileFormat << p.read)
        .str();
}
std::string summary(const _FaxIncomingUpdateParams& p)
{
    return (Line() << p.monitorCrossRefID << p.faxSessionID << p.ownerId << p.ownerType << p.read).str();
}
std::string summary(const _FaxIncomingDeleteParams& p)
{
    return (Line() << p.monitorCrossRefID << p.faxSessionID << p.ownerId << p.ownerType).str();
}
std::string summary(const _MailIncomingReadyParams& p)
{
    // Here the owner id comes before the media type, while the update and pointer summaries put
    // the media type first. In "41|vm-3001|201|2|0" the 201 is the owner, 2 the media type and 0
    // the owner type. The note is wide text and is checked in its own test.
    return (Line() << p.monitorCrossRefID << p.mailId << p.ownerId << p.mediaType << p.ownerType << p.received << p.from
                   << p.fromName << p.callerName << p.duration << p.fileFormat << p.read << p.isPrivate << p.urgent
                   << p.transcription)
        .str();
}
std::string summary(const _MailUpdateParams& p)
{
    // The note and its author are wide and left out. In "41|vm-3001|4|group-12|1700000500|1|1" the
    // last three fields are the note's time, the owner type and the read flag.
    return (Line() << p.monitorCrossRefID << p.mailId << p.mediaType << p.ownerId << p.noteTS << p.ownerType << p.read)
        .str();
}
// Takes a pointer because the delete and transcription events hand out their records as one.
// Passing the base by value would slice off the transcription.
std::string summary(const MailParams* p)
{
    Line line;
    line << p->monitorCrossRefID << p->mailId << p->mediaType << p->ownerId << p->ownerType;
    // The run-time type decides whether a sixth field follows. An empty base record gives "||0||0"
    // and an empty transcription record "||0||0|", so the final bar alone tells them apart.
    if (const auto* transcribed = dynamic_cast<const MailTranscriptionParams*>(p)) {
        line << transcribed->transcription;
    }
    return line.str();
}
std::string summary(const _MailboxUpToDateParams& p)
{
    return (Line() << p.monitorCrossRefID << p.ownerId << p.ownerType).str();
}
std::string summary(const _MailboxNodeChanged& p)
{
    return (Line() << p.ownerId << p.ownerType << p.switchTimeoutSec).str();
}
std::string summary(const _GreetingInfoParams& p)
{
    return (Line() << p.monitorCrossRefID << p.name << p.type << p.index << p.ownerId << p.ownerType).str();
}
std::string summary(const _MailSendParams& p)
{
    Line line;
    // The count stands before the entries, so a lost or invented entry shows up even when its
    // texts are empty.
    line << p.mailId << p.overallRes << p.unsent.size();
    for (const UnsentMailEntry& entry : p.unsent) {
        // Joined into one string first, so that an entry is a single field: a missing res gives
        // "to-202=" and a missing id "=noSuchUser".
        line << entry.mailId + "=" + entry.res;
    }
    return line.str();
}
std::string summary(const VmOnDeviceStateParams& p)
{
    return (Line() << p.mailId << p.mediaType << p.cause << p.state).str();
}

// Every parse of these events accepts its text.
template <typename Event, typename... Args> std::string parsedBy(const std::string& xml, Args... args)
{
    // The arguments go to the event's constructor. Only the greeting event needs one here, the
    // name of the root it is to read; the other entries in the table pass none.
    Event event(args...);
    // A refused text is recorded as a failure, but the summary is still made, so the caller's
    // comparison also shows what the record held.
    EXPECT_TRUE(event.parse(xml)) << xml;
    // Overload resolution on the type of params() picks the summary. The result is a string of its
    // own, so nothing refers to the event once it goes out of scope.
    return summary(event.params());
}

using Parse = std::function<std::string(const std::string&)>;

// Pairs a root element's name with the call that parses it. The std::function lets plain template
// instances and the greeting lambdas, which add a constructor argument, share one table.
struct Root
{
    const char* name;
    Parse parse;
};

// Every root element of the voicemail and fax events with its class.
const Root kRoots[] = {
    {"FaxBoxUpToDate", parsedBy<FaxUpToDateEvent>},
    {"FaxQueuedEvent", parsedBy<FaxQueuedEvent>},
    {"FaxSentDeleteEvent", parsedBy<FaxSentDeleteEvent>},
    {"FaxTransmissionStartedEvent", parsedBy<FaxTransmissionStartedEvent>},
    {"FaxTransmissionProgressEvent", parsedBy<FaxTransmissionProgressEvent>},
    {"FaxTransmissionCompletedEvent", parsedBy<FaxTransmissionCompletedEvent>},
    {"FaxTransmissionScheduledEvent", parsedBy<FaxTransmissionScheduledEvent>},
    {"FaxTransmitFailedEvent", parsedBy<FaxTransmitFailedEvent>},
    {"FaxIncomingReadyEvent", parsedBy<FaxIncomingReadyEvent>},
    {"FaxIncomingUpdateEvent", parsedBy<FaxIncomingUpdateEvent>},
    {"FaxIncomingDeleteEvent", parsedBy<FaxIncomingDeleteEvent>},
    {"MailIncomingReadyEvent", parsedBy<MailIncomingReadyEvent>},
    {"MailIncomingUpdateEvent", parsedBy<MailUpdateEvent>},
    {"MailTranscriptionReadyEvent", parsedBy<MailTranscriptionReadyEvent>},
    {"MailIncomingDeleteEvent", parsedBy<MailDeleteEvent>},
    {"MailboxUpToDateEvent", parsedBy<MailboxUpToDateEvent>},
    {"MailboxNodeChanged", parsedBy<MailboxNodeChanged>},
    {"GreetingReadyEvent", [](const std::string& xml) { return parsedBy<GreetInfoEvent>(xml, "GreetingReadyEvent"); }},
    {"GreetingActiveEvent",
     [](const std::string& xml) { return parsedBy<GreetInfoEvent>(xml, "GreetingActiveEvent"); }},
    {"GreetingDeleteEvent",
     [](const std::string& xml) { return parsedBy<GreetInfoEvent>(xml, "GreetingDeleteEvent"); }},
    {"MailSendEvent", parsedBy<MailSendEvent>},
    {"VmOnDeviceStateEvent", parsedBy<VODStateEvent>},
};

// Finds the table entry by exact name. An unknown name fails the test but still yields the first
// entry, so callers get a valid reference and the remaining cases run.
const Root& root(const std::string& name)
{
    for (const Root& r : kRoots) {
        if (name == r.name) {
            return r;
        }
    }
    ADD_FAILURE() << "no root " << name;
    return kRoots[0];
}

// GoogleTest builds a new fixture object for each test, so a capture belongs to one test and is in
// place before the test body parses anything.
class MailFaxEventTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
};

} // namespace

TEST_F(MailFaxEventTest, FixturesIndentedAndCompact)
{
    // Each case names file and root apart, because one root can have several fixtures, such as the
    // full and the minimal ready events.
    const struct
    {
        const char* fixture;
        const char* root;
        const char* expected;
    } cases[] = {
        // Children of the box event are not read, only its attribute.
        {"FaxBoxUpToDate.xml", "FaxBoxUpToDate", "2"},
        // The queue position stays text, leading zero and all.
        {"FaxQueuedEvent.xml", "FaxQueuedEvent", "41|msg-7|fs-1001|03|11|20"},
        {"FaxSentDeleteEvent.xml", "FaxSentDeleteEvent", "41|fs-1002|1|1"},
        {"FaxTransmissionStartedEvent.xml", "FaxTransmissionStartedEvent", "41|fs-1003|5|84"},
        {"FaxTransmissionProgressEvent.xml", "FaxTransmissionProgressEvent", "41|fs-1004|7"},
        {"FaxTransmissionCompletedEvent.xml", "FaxTransmissionCompletedEvent",
         "41|fs-1005|1700000000|2|81|12|Angebot März.pdf|+49301234567|Zoë Ångström \xF0\x9F\x98\x80"},
        {"FaxTransmissionScheduledEvent.xml", "FaxTransmissionScheduledEvent",
         "41|fs-1006|1700000100|8|85|1700003600|5|2|invoice-17.tif|0301234|Accounts"},
        {"FaxTransmitFailedEvent.xml", "FaxTransmitFailedEvent", "41|msg-9|fs-1007|4|122|No route & no retry"},
        {"FaxIncomingReadyEvent.xml", "FaxIncomingReadyEvent",
         "41|fs-2001|group-12|1|2026-12-13T01:02:03Z|3|+4940998877|Müller GmbH|Jürgen \xF0\x9F\x98\x80|pdf|1"},
        // One page and "tif" when the server names neither (an empty element included).
        {"FaxIncomingReadyEvent-minimal.xml", "FaxIncomingReadyEvent", "|fs-2002||0||1|201|||tif|0"},
        {"FaxIncomingUpdateEvent.xml", "FaxIncomingUpdateEvent", "41|fs-2001|201|0|1"},
        {"FaxIncomingDeleteEvent.xml", "FaxIncomingDeleteEvent", "41|fs-2001|group-12|1"},
        // private="Y" is private, urgent="y" is not urgent, "TRUE" is not read.
        {"MailIncomingReadyEvent.xml", "MailIncomingReadyEvent",
         "41|vm-3001|201|2|0|2026-12-13T01:05:00Z|+4930555|Zoë|Zoë Ångström|00:42|mp3|0|1|0|1"},
        {"MailIncomingReadyEvent-minimal.xml", "MailIncomingReadyEvent", "|vm-3002|201|0|0||||||wav|0|0|0|0"},
        {"MailIncomingUpdateEvent.xml", "MailIncomingUpdateEvent", "41|vm-3001|4|group-12|1700000500|1|1"},
        {"MailTranscriptionReadyEvent.xml", "MailTranscriptionReadyEvent",
         "41|vm-3001|2|201|0|Hallo, hier ist Zoë. Bitte ruf zurück \xF0\x9F\x98\x80"},
        {"MailIncomingDeleteEvent.xml", "MailIncomingDeleteEvent", "41|vm-3001|1|group-12|1"},
        {"MailboxUpToDateEvent.xml", "MailboxUpToDateEvent", "41|group-12|1"},
        // Elements, not the root's attributes.
        {"MailboxNodeChanged.xml", "MailboxNodeChanged", "group-12|1|30"},
        {"GreetingReadyEvent.xml", "GreetingReadyEvent", "41|Urlaub \xF0\x9F\x98\x80|4|2|201|0"},
        // No type is the ordinary greeting.
        {"GreetingActiveEvent.xml", "GreetingActiveEvent", "41|Büro|3|1|group-12|1"},
        {"GreetingDeleteEvent.xml", "GreetingDeleteEvent", "41|Name|5|0|201|0"},
        // Direct "unsent" children only, in document order; a missing attribute is empty.
        {"MailSendEvent.xml", "MailSendEvent", "vm-3001|partial|3|to-201=busy|to-202=|=noSuchUser"},
        {"VmOnDeviceStateEvent.xml", "VmOnDeviceStateEvent", "vm-3001|2|normalClearing|4"},
    };
    for (const auto& c : cases) {
        const std::string pretty = fixtureFile(std::string("events/") + c.fixture);
        // A fixture that cannot be read must stop the test here; otherwise an empty text would be
        // parsed and the failure would look like a parser error.
        ASSERT_FALSE(pretty.empty()) << c.fixture;
        // The indented form has whitespace text nodes between the elements and the compact form is
        // meant to have none. Both must give the same record, so a reader that takes the first
        // child node for an element fails on one of them.
        for (const std::string& xml : {pretty, compactXml(pretty)}) {
            EXPECT_EQ(root(c.root).parse(xml), c.expected) << c.fixture << "\n" << xml;
        }
    }
    // Counted after all cases, so a single such message from any fixture in either form fails the
    // test.
    EXPECT_EQ(log.sink().count("Can't find value is not node"), 0u);
}

// Text that is no XML, a document of another root, and a root in a namespace
// (where "/Root" selects nothing) all give the record as an empty document
// does: the defaults and what the conversions make of no text.
TEST_F(MailFaxEventTest, NoXmlOtherRootAndNamespaceGiveTheDefaults)
{
    // These are the results of parsing, not of the constructors: an incoming fax has one page and
    // "tif", a greeting has type 3 and a device state is 5, where the bare records hold 0 or an
    // empty text.
    const struct
    {
        const char* root;
        const char* expected;
    } cases[] = {
        {"FaxBoxUpToDate", "0"},
        {"FaxQueuedEvent", "||||0|0"},
        {"FaxSentDeleteEvent", "||0|0"},
        {"FaxTransmissionStartedEvent", "||0|0"},
        {"FaxTransmissionProgressEvent", "||0"},
        {"FaxTransmissionCompletedEvent", "||0|0|0|0|||"},
        {"FaxTransmissionScheduledEvent", "||0|0|0|0|0|0|||"},
        {"FaxTransmitFailedEvent", "|||0|0|"},
        {"FaxIncomingReadyEvent", "|||0||1||||tif|0"},
        {"FaxIncomingUpdateEvent", "|||0|0"},
        {"FaxIncomingDeleteEvent", "|||0"},
        {"MailIncomingReadyEvent", "|||0|0||||||wav|0|0|0|0"},
        {"MailIncomingUpdateEvent", "||0||0|0|0"},
        {"MailTranscriptionReadyEvent", "||0||0|"},
        {"MailIncomingDeleteEvent", "||0||0"},
        {"MailboxUpToDateEvent", "||0"},
        {"MailboxNodeChanged", "|0|0"},
        {"GreetingReadyEvent", "||3|0||0"},
        {"GreetingActiveEvent", "||3|0||0"},
        {"GreetingDeleteEvent", "||3|0||0"},
        {"MailSendEvent", "||0"},
        {"VmOnDeviceStateEvent", "|0||5"},
    };
    // Ties this table to the table of roots: a root added there without its defaults here stops
    // the test. Only the sizes are compared, so a name listed twice would go unnoticed.
    ASSERT_EQ(std::size(cases), std::size(kRoots));
    for (const auto& c : cases) {
        const std::string name = c.root;
        // The body of a fixture of this root, under another root or a namespace.
        const std::string pretty = fixtureFile("events/" + name + ".xml");
        // Drops whatever precedes the root's start tag, such as an XML declaration. The edits
        // below rely on the text now beginning with "<" and the name.
        const std::string body = pretty.substr(pretty.find("<" + name));
        // The substitute must differ from the root under test, or the renamed document would be a
        // valid one and give real values instead of the defaults.
        const std::string other = name == "FaxQueuedEvent" ? "FaxSentDeleteEvent" : "FaxQueuedEvent";
        std::string elsewhere = body;
        // Position 1 is just behind the "<", so this renames the start tag and keeps its
        // attributes.
        elsewhere.replace(1, name.size(), other);
        // The search runs on the already changed text, since the first replacement may have moved
        // the end tag. The length of name plus two covers "</" and the name and leaves ">" in
        // place. The fixture needs a separate end tag: with a self-closing root rfind gives npos
        // and replace throws.
        elsewhere.replace(elsewhere.rfind("</" + name), name.size() + 2, "</" + other);
        std::string namespaced = body;
        // Goes in right after "<" and the name, ahead of any attributes. Child elements inherit
        // this default namespace, so the element names in the whole document no longer match plain
        // paths.
        namespaced.insert(1 + name.size(), " xmlns=\"urn:x\"");
        // Six inputs share one expected record: plain text, nothing, a start tag left open, the
        // same with an open child, the fixture under another root, and the fixture in a namespace.
        // The last two are well formed and full of values, so they show that the path fails to
        // match rather than the parse.
        for (const std::string& xml : {std::string("not xml at all"), std::string(), std::string("<") + c.root + ">",
                                       std::string("<") + c.root + "><unclosed>", elsewhere, namespaced}) {
            EXPECT_EQ(root(c.root).parse(xml), c.expected) << xml;
        }
    }
}

TEST_F(MailFaxEventTest, FaxStatusCauseAndErrorCodeWords)
{
    // Each case feeds two events, since the sent-delete event reads a status and the failed event
    // an error code, and both read a cause.
    const struct
    {
        const char* status;
        const char* cause;
        const char* errorCode;
        const char* expected; // status|cause (sent-delete) then errorCode|cause (failed)
    } cases[] = {
        {"FAX_STATUS_FAILED", "FAX_CAUSE_CANCELLED", "FAX_STATUS_FAILED", "3|80/3|80"},
        {"FAX_NOTF_FILE_OP_FAILED", "FAX_CAUSE_SYSTEM_LOADED_TRY_AGAIN", "FAX_NOTF_FILE_OP_FAILED", "10|130/10|130"},
        // The error code is read with the status words: a cause word is unknown there.
        {"FAX_CAUSE_TIMEOUT_EXPIRED", "FAX_CAUSE_TIMEOUT_EXPIRED", "FAX_CAUSE_TIMEOUT_EXPIRED", "0|8/0|8"},
        // Case, blanks and numbers are no words.
        {"fax_status_failed", " FAX_CAUSE_OK", "3", "0|0/0|0"},
        {"", "", "", "0|0/0|0"},
    };
    for (const auto& c : cases) {
        const std::string sent =
            parsedBy<FaxSentDeleteEvent>(std::string("<FaxSentDeleteEvent><status>") + c.status + "</status><cause>" +
                                         c.cause + "</cause></FaxSentDeleteEvent>");
        const std::string failed =
            parsedBy<FaxTransmitFailedEvent>(std::string("<FaxTransmitFailedEvent><errorCode>") + c.errorCode +
                                             "</errorCode><cause>" + c.cause + "</cause></FaxTransmitFailedEvent>");
        // With no ids, the first record is "||3|80" and substr(2) leaves "3|80". The second is
        // "|||3|80|", eight characters long: skipping three and taking 8 - 4 = 4 also leaves
        // "3|80". The cut relies on the ids and the description staying empty.
        EXPECT_EQ(sent.substr(2) + "/" + failed.substr(3, failed.size() - 4), c.expected) << c.status;
    }
}

// The server's numbers: atoi's prefix, saturating at the 32-bit bounds, and an
// empty element keeps the default without a log line.
TEST_F(MailFaxEventTest, NumbersSaturateAndEmptyKeepsTheDefault)
{
    // The rows around 2147483647 pin both sides of the upper bound: that value is kept and the
    // next one is clamped to it rather than wrapping to a negative number.
    const struct
    {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"7", 7},
        {" 12abc", 12},
        {"-4", -4},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    // The same text goes through several events, because each numeric field has its own conversion
    // call that could miss the clamping.
    for (const auto& c : cases) {
        const std::string text = c.text;
        FaxTransmissionProgressEvent progress;
        EXPECT_TRUE(progress.parse("<FaxTransmissionProgressEvent><transmittedPages>" + text +
                                   "</transmittedPages></FaxTransmissionProgressEvent>"));
        EXPECT_EQ(progress.params().transmittedPages, c.expected) << text;

        MailUpdateEvent update;
        EXPECT_TRUE(update.parse("<MailIncomingUpdateEvent><noteTS>" + text + "</noteTS></MailIncomingUpdateEvent>"));
        EXPECT_EQ(update.params().noteTS, c.expected) << text;

        // One text fills four fields of one record, so times and page counts alike are held to the
        // 32-bit bounds.
        FaxTransmissionScheduledEvent scheduled;
        EXPECT_TRUE(scheduled.parse("<FaxTransmissionScheduledEvent><startTime>" + text + "</startTime><when2Send>" +
                                    text + "</when2Send><numberOfPages>" + text + "</numberOfPages><currentPage>" +
                                    text + "</currentPage></FaxTransmissionScheduledEvent>"));
        EXPECT_EQ(scheduled.params().startTime, c.expected) << text;
        EXPECT_EQ(scheduled.params().when2Send, c.expected) << text;
        EXPECT_EQ(scheduled.params().numberOfPages, c.expected) << text;
        EXPECT_EQ(scheduled.params().currentPage, c.expected) << text;

        const std::string greeting = parsedBy<GreetInfoEvent>(
            "<GreetingReadyEvent><index>" + text + "</index></GreetingReadyEvent>", "GreetingReadyEvent");
        // The index is the fourth field. The 3 before it is the type that a greeting without a
        // type element gets, so index 7 reads "||3|7||0".
        EXPECT_EQ(greeting, "||3|" + std::to_string(c.expected) + "||0") << text;
        const std::string node = parsedBy<MailboxNodeChanged>("<MailboxNodeChanged><switchTimeoutSec>" + text +
                                                              "</switchTimeoutSec></MailboxNodeChanged>");
        // The timeout comes last, behind an empty owner id and owner type 0: "-4" gives "|0|-4".
        EXPECT_EQ(node, "|0|" + std::to_string(c.expected)) << text;
    }
    // Present but empty: no line; absent: the readers' line with the full path.
    EXPECT_EQ(log.sink().count("Can't find value for node=/FaxTransmissionProgressEvent/transmittedPages"), 0u);
    // This parse must come after the check for zero lines above, as both count the same message in
    // the same capture. The single line counted below can then come only from this document.
    FaxTransmissionProgressEvent absent;
    EXPECT_TRUE(absent.parse("<FaxTransmissionProgressEvent/>"));
    // An absent element gives the same 0 as an empty one, so only the log line tells the two cases
    // apart.
    EXPECT_EQ(absent.params().transmittedPages, 0);
    EXPECT_EQ(log.sink().count("Can't find value for node=/FaxTransmissionProgressEvent/transmittedPages"), 1u);
}

TEST_F(MailFaxEventTest, WordsOfBoxOwnerFlagsMediaGreetingAndDeskPhoneState)
{
    // Each document sets just the fields under test and leaves the rest at their parsed defaults.
    // In "|0||5", for example, the mail id is empty, the media type 0, the cause empty and the
    // state 5.
    const struct
    {
        const char* root;
        const char* xml;
        const char* expected;
    } cases[] = {
        {"FaxBoxUpToDate", "<FaxBoxUpToDate box=\"Inbox\"/>", "0"},
        {"FaxBoxUpToDate", "<FaxBoxUpToDate box=\"Outbox\"/>", "1"},
        {"FaxBoxUpToDate", "<FaxBoxUpToDate box=\"outbox\"/>", "0"},
        // An element of that name is not the attribute.
        {"FaxBoxUpToDate", "<FaxBoxUpToDate><box>Sentbox</box></FaxBoxUpToDate>", "0"},
        // Only "Y" sets private and urgent; only "true" sets read and transcription.
        {"MailIncomingReadyEvent",
         "<MailIncomingReadyEvent private=\"Y\" urgent=\"Y\" ownerType=\"group\"><read>true</read>"
         "<transcription>true</transcription><mediaType>Fax</mediaType></MailIncomingReadyEvent>",
         "|||1|1||||||wav|1|1|1|1"},
        {"MailIncomingReadyEvent",
         "<MailIncomingReadyEvent private=\"yes\" urgent=\"Y \" ownerType=\"Group\"><read>True</read>"
         "<transcription>1</transcription><mediaType>voicemail</mediaType></MailIncomingReadyEvent>",
         "|||0|0||||||wav|0|0|0|0"},
        {"FaxIncomingUpdateEvent",
         "<FaxIncomingUpdateEvent ownerType=\"user\"><read>TRUE</read></FaxIncomingUpdateEvent>", "|||0|0"},
        // The owner is an element here; the root's attributes do not count.
        {"MailboxNodeChanged", "<MailboxNodeChanged ownerId=\"201\" ownerType=\"group\"/>", "|0|0"},
        {"MailboxNodeChanged", "<MailboxNodeChanged><ownerType>user</ownerType></MailboxNodeChanged>", "|0|0"},
        {"GreetingActiveEvent", "<GreetingActiveEvent><type>greeting</type></GreetingActiveEvent>", "||3|0||0"},
        {"GreetingActiveEvent", "<GreetingActiveEvent><type></type></GreetingActiveEvent>", "||3|0||0"},
        {"GreetingActiveEvent", "<GreetingActiveEvent><type>greetingAA</type></GreetingActiveEvent>", "||4|0||0"},
        {"GreetingActiveEvent", "<GreetingActiveEvent><type>nameRecorded</type></GreetingActiveEvent>", "||5|0||0"},
        {"GreetingActiveEvent", "<GreetingActiveEvent><type>busy</type></GreetingActiveEvent>", "||0|0||0"},
        {"GreetingActiveEvent", "<GreetingActiveEvent><type>GreetingAA</type></GreetingActiveEvent>", "||0|0||0"},
        // Each greeting object reads only the root it was built for.
        {"GreetingActiveEvent", "<GreetingReadyEvent><name>n</name><type>busy</type></GreetingReadyEvent>", "||3|0||0"},
        {"VmOnDeviceStateEvent", "<VmOnDeviceStateEvent><state>vs2cg_dialing</state></VmOnDeviceStateEvent>", "|0||0"},
        {"VmOnDeviceStateEvent", "<VmOnDeviceStateEvent><state>vs2cg_connected</state></VmOnDeviceStateEvent>",
         "|0||1"},
        {"VmOnDeviceStateEvent", "<VmOnDeviceStateEvent><state>vs2cg_playing</state></VmOnDeviceStateEvent>", "|0||2"},
        {"VmOnDeviceStateEvent", "<VmOnDeviceStateEvent><state>vs2cg_recording</state></VmOnDeviceStateEvent>",
         "|0||3"},
        // Unknown states, case included, are 5, not the first state.
        {"VmOnDeviceStateEvent", "<VmOnDeviceStateEvent><state>VS2CG_PLAYING</state></VmOnDeviceStateEvent>", "|0||5"},
        {"VmOnDeviceStateEvent", "<VmOnDeviceStateEvent><cause> kept as sent </cause><state/></VmOnDeviceStateEvent>",
         "|0| kept as sent |5"},
    };
    for (const auto& c : cases) {
        // The lookup goes by the case's root, not by the document's own, which is how a ready
        // document can be given to the object built for active greetings.
        EXPECT_EQ(root(c.root).parse(c.xml), c.expected) << c.xml;
    }
}

// Wide texts hold every character, the one outside the Basic Multilingual
// Plane included.
TEST_F(MailFaxEventTest, NotesAreWideText)
{
    const std::string update = fixtureFile("events/MailIncomingUpdateEvent.xml");
    // Both layouts are read, since wide texts do not appear in the summaries and the fixture test
    // therefore says nothing about them.
    for (const std::string& xml : {update, compactXml(update)}) {
        MailUpdateEvent event;
        ASSERT_TRUE(event.parse(xml));
        // The last character lies beyond U+FFFF. With a 32-bit wchar_t, as on Linux, it is one
        // element of the string; a conversion that cut code points to 16 bits would fail here.
        EXPECT_EQ(event.params().note, L"Kunde ruft zur\u00FCck \U00010348");
        EXPECT_EQ(event.params().noteMadeBy, L"J\u00FCrgen M\u00FCller");
    }
    const std::string ready = fixtureFile("events/MailIncomingReadyEvent.xml");
    for (const std::string& xml : {ready, compactXml(ready)}) {
        MailIncomingReadyEvent event;
        ASSERT_TRUE(event.parse(xml));
        EXPECT_EQ(event.params().note, L"R\u00FCckruf bitte \U0001F600");
    }
    // A character reference is decoded like any other text.
    MailUpdateEvent referenced;
    ASSERT_TRUE(referenced.parse("<MailIncomingUpdateEvent><note>&#x1F600;&amp;</note></MailIncomingUpdateEvent>"));
    EXPECT_EQ(referenced.params().note, L"\U0001F600&");
    // An absent author gives an empty wide string.
    EXPECT_EQ(referenced.params().noteMadeBy, L"");
}

// The pointer slots: the pointer designates the event's own record, and for a
// transcription that record is the derived one.
TEST_F(MailFaxEventTest, MailDeleteAndTranscriptionHandAPointer)
{
    MailDeleteEvent deleted;
    ASSERT_TRUE(deleted.parse(fixtureFile("events/MailIncomingDeleteEvent.xml")));
    const MailParams* deletedParams = deleted.params();
    // Has to be an ASSERT, because the pointer is followed further down.
    ASSERT_NE(deletedParams, nullptr);
    // A second call must give the same address, which shows that params() does not build a new
    // record each time.
    EXPECT_EQ(deletedParams, deleted.params());
    // The null result proves that the delete event holds the plain base record. The summary relies
    // on this to leave out the transcription field.
    EXPECT_EQ(dynamic_cast<const MailTranscriptionParams*>(deletedParams), nullptr);
    EXPECT_EQ(deletedParams->mailId, "vm-3001");

    MailTranscriptionReadyEvent transcribed;
    ASSERT_TRUE(transcribed.parse(fixtureFile("events/MailTranscriptionReadyEvent.xml")));
    // The cast succeeds only if the object behind the pointer really is the derived record, which
    // is what a receiver needs to reach the transcription.
    const auto* full = dynamic_cast<const MailTranscriptionParams*>(transcribed.params());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->transcription, "Hallo, hier ist Zoë. Bitte ruf zurück \xF0\x9F\x98\x80");
    EXPECT_EQ(full->ownerId, "201");

    // A delete document read as a transcription has no transcription.
    MailTranscriptionReadyEvent wrong;
    ASSERT_TRUE(wrong.parse(fixtureFile("events/MailIncomingDeleteEvent.xml")));
    // The mail id is empty too, although the document has one, because the event looks below its
    // own root name. The closing bar shows that the record is still the derived one.
    EXPECT_EQ(summary(wrong.params()), "||0||0|");
}

TEST_F(MailFaxEventTest, UnsentMailLists)
{
    // The expected text begins with mail id and overall result, then the number of entries and the
    // entries themselves: "||1|z=" is one entry with id z and no result.
    const struct
    {
        std::string xml;
        const char* expected;
    } cases[] = {
        {"<MailSendEvent><mailId>m</mailId><overallRes>ok</overallRes></MailSendEvent>", "m|ok|0"},
        {"<MailSendEvent><unsent mailId=\"a\" res=\"r1\"/><unsent mailId=\"b\" res=\"r2\"/>"
         "<unsent mailId=\"c\" res=\"r3\"/></MailSendEvent>",
         "||3|a=r1|b=r2|c=r3"},
        // Only direct children of the root, whatever comes between them.
        {"<MailSendEvent>\n  <x><unsent mailId=\"deep\"/></x>\n  text<unsent "
         "mailId=\"z\">body</unsent>\n</MailSendEvent>",
         "||1|z="},
        {"<MailSendEvent><unsent mailId=\"&lt;\xF0\x9F\x98\x80&gt;\" res=\"&amp;\"/></MailSendEvent>",
         "||1|<\xF0\x9F\x98\x80>=&"},
        {"<MailSendEvent xmlns=\"urn:x\"><unsent mailId=\"a\"/></MailSendEvent>", "||0"},
        {"<MailSendEvent><unsent mailId=\"a\">", "||0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsedBy<MailSendEvent>(c.xml), c.expected) << c.xml;
    }

    // An absurdly long list is read to its end, in order, nothing dropped or invented.
    std::string many = "<MailSendEvent>";
    // The ids count up with the loop, so the first and last id together with the size show that
    // neither end was cut off.
    for (int i = 0; i < 20000; ++i) {
        many += "<unsent mailId=\"" + std::to_string(i) + "\"/>";
    }
    many += "</MailSendEvent>";
    MailSendEvent event;
    ASSERT_TRUE(event.parse(many));
    // Must stop the test on a mismatch, since front() and back() are undefined on an empty vector.
    ASSERT_EQ(event.params().unsent.size(), 20000u);
    EXPECT_EQ(event.params().unsent.front().mailId, "0");
    EXPECT_EQ(event.params().unsent.back().mailId, "19999");

    // The list reader stands on its own: the event reads its text a second time with it.
    const std::string fixture = fixtureFile("events/MailSendEvent.xml");
    // Works on the XML text alone, without an event object, and returns the entries in document
    // order.
    const std::vector<UnsentMailEntry> alone = readUnsentMails(fixture);
    // Guards the indexing below. The second entry lacks a result and the third an id, so those two
    // are full entries only in part.
    ASSERT_EQ(alone.size(), 3u);
    EXPECT_EQ(alone[0].mailId, "to-201");
    EXPECT_EQ(alone[2].res, "noSuchUser");
    EXPECT_TRUE(readUnsentMails("no xml").empty());
    EXPECT_EQ(log.sink().count("Can't find value is not node"), 0u);
}

// Every field has a default: a record made in memory full of garbage holds no
// garbage after its constructor.
TEST_F(MailFaxEventTest, RecordsStartAtTheirDefaults)
{
    // The null pointer is never followed; it only carries the record type into the generic lambda,
    // which cannot be given a type argument directly. The second parameter turns the finished
    // record into text.
    auto fresh = [](auto* typed, auto describe) {
        using Record = std::remove_pointer_t<decltype(typed)>;
        // A raw byte array has no alignment of its own beyond one, so alignas is needed before a
        // Record may be built in it.
        alignas(Record) unsigned char memory[sizeof(Record)];
        // The pattern is not zero, so a field the constructor forgets is unlikely to pass for a
        // proper 0, as it might in fresh memory.
        std::memset(memory, 0xA5, sizeof memory);
        // There are deliberately no parentheses after Record: with them, a type without a
        // constructor of its own would be zeroed first, and a missing default would stay hidden.
        Record* record = new (memory) Record;
        // The text has to be made before the destructor call below, which ends the record's life.
        const std::string text = describe(*record);
        // Placement new has no matching delete for a local array, so the destructor is called by
        // hand to release what the strings in the record may own.
        record->~Record();
        return text;
    };
    // An overloaded function name cannot be passed as a template argument by itself. The lambda
    // delays the choice of summary until the record's type is known.
    auto text = [](const auto& record) { return summary(record); };
    EXPECT_EQ(fresh((_FaxUpToDate*)nullptr, text), "0");
    EXPECT_EQ(fresh((_FaxQueuedParams*)nullptr, text), "||||0|0");
    EXPECT_EQ(fresh((_FaxSentDeleteParams*)nullptr, text), "||0|0");
    EXPECT_EQ(fresh((_FaxTransmitStartedParams*)nullptr, text), "||0|0");
    EXPECT_EQ(fresh((_FaxTransmitProgressParams*)nullptr, text), "||0");
    EXPECT_EQ(fresh((_FaxTransmitCompletedParams*)nullptr, text), "||0|0|0|0|||");
    EXPECT_EQ(fresh((_FaxTransmitScheduledParams*)nullptr, text), "||0|0|0|0|0|0|||");
    EXPECT_EQ(fresh((_FaxTransmitFailedParams*)nullptr, text), "|||0|0|");
    // Differs from the parsed default "|||0||1||||tif|0": the constructor leaves zero pages and no
    // format, and parsing puts in the one page and "tif".
    EXPECT_EQ(fresh((_FaxIncomingReadyParams*)nullptr, text), "|||0||0|||||0");
    EXPECT_EQ(fresh((_FaxIncomingUpdateParams*)nullptr, text), "|||0|0");
    EXPECT_EQ(fresh((_FaxIncomingDeleteParams*)nullptr, text), "|||0");
    EXPECT_EQ(fresh((_MailIncomingReadyParams*)nullptr, text), "|||0|0|||||||0|0|0|0");
    EXPECT_EQ(fresh((_MailUpdateParams*)nullptr, text), "||0||0|0|0");
    EXPECT_EQ(fresh((_MailboxUpToDateParams*)nullptr, text), "||0");
    EXPECT_EQ(fresh((_MailboxNodeChanged*)nullptr, text), "|0|0");
    // The type is 0 here but 3 after parsing a document without one, so the ordinary greeting is
    // the parser's choice, not the record's.
    EXPECT_EQ(fresh((_GreetingInfoParams*)nullptr, text), "||0|0||0");
    EXPECT_EQ(fresh((_MailSendParams*)nullptr, text), "||0");
    // The state starts at 0, while a parse without a known state gives 5.
    EXPECT_EQ(fresh((VmOnDeviceStateParams*)nullptr, text), "|0||0");
    // These two records are described through the pointer overload, so the lambda passes an
    // address. The derived record's address converts to the base pointer, and the closing bar in
    // its text shows that the run-time type was still found.
    auto pointed = [](const auto& record) { return summary(&record); };
    EXPECT_EQ(fresh((MailParams*)nullptr, pointed), "||0||0");
    EXPECT_EQ(fresh((MailTranscriptionParams*)nullptr, pointed), "||0||0|");
}
