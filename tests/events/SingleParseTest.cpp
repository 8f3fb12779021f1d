// The dispatch step parses an event's text once: the document that gives the
// root name is the one the reader gets. These cases prove that the root, the
// reader's result and every log line are those of two separate parses, less
// the second parse's reports (of a document handed over, or of a text that
// did not parse), for every event fixture and for hostile texts.
#include "protocol/connector/Frame.h"
#include "protocol/events/ConnectionClearedEvent.h"
#include "protocol/events/DeliveredEvent.h"
#include "protocol/events/StatusMessageEvent.h"
#include "protocol/xml/XmlHelpers.h"

#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome
{
    std::string root;
    bool ok = false;
    std::string fields;
    std::vector<std::string> log;
};

// What a reader made of the text, as one comparable string.
std::string fieldsOf(const DeliveredEvent& event)
{
    const CallParams& p = event.params();
    return p.monitorCrossRefID + "|" + p.callID + "|" + p.callingDevice.deviceIdentifier + "|" +
           p.targetDevice.displayName + "|" + std::to_string(p.cadItems.size());
}
std::string fieldsOf(const ConnectionClearedEvent& event)
{
    const ClearedParams& p = event.params();
    return p.monitorCrossRefID + "|" + p.callID + "|" + p.releasingDevice + "|" + p.cause;
}
std::string fieldsOf(const StatusMessageEvent& event)
{
    const StatusMsgParams& p = event.params();
    return p.from + "|" + p.status + "|" + p.presenceNote + "|" + std::to_string(p.velkStatus);
}

// Root from a parse of its own, then the reader parses again.
template <typename Event> Outcome twoParses(const std::string& text)
{
    ProtocolLogCapture log;
    Outcome outcome;
    outcome.root = GetRootName(text);
    Event event;
    outcome.ok = event.parse(text);
    outcome.fields = fieldsOf(event);
    outcome.log = log.sink().messages();
    return outcome;
}

// Root and reader from one parse, as the dispatch step does it.
template <typename Event> Outcome oneParse(const std::string& text, bool& handedOver)
{
    ProtocolLogCapture log;
    Outcome outcome;
    ParsedText parsed(text);
    outcome.root = parsed.rootName();
    parsed.handOver();
    Event event;
    outcome.ok = event.parse(text);
    handedOver = parsed.taken();
    outcome.fields = fieldsOf(event);
    outcome.log = log.sink().messages();
    return outcome;
}

struct Case
{
    std::string name;
    std::string text;
    // The text parses, so its document goes to the reader.
    bool handedOver;
};

std::vector<Case> fixtureCases()
{
    std::vector<Case> cases;
    const std::filesystem::path folder = std::filesystem::path(QUORVAN_TEST_DATA_DIR) / "events";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        cases.push_back({entry.path().filename().string(), text.str(), true});
    }
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    return cases;
}

const std::string Call = "<monitorCrossRefID>7</monitorCrossRefID><connection><callID>12</callID></connection>"
                         "<cause>normal</cause>";

const std::vector<Case> hostileCases = {
    {"byte order mark", "\xEF\xBB\xBF<DeliveredEvent>" + Call + "</DeliveredEvent>", true},
    {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DeliveredEvent>" + Call + "</DeliveredEvent>", true},
    {"mark and declaration",
     "\xEF\xBB\xBF<?xml version='1.0'?><ConnectionClearedEvent>" + Call + "</ConnectionClearedEvent>", true},
    {"comments and instructions first",
     "<!-- <presence/> --><?velk x?>\n  <!--x--><DeliveredEvent>" + Call + "</DeliveredEvent><!-- after -->", true},
    {"declared prefix",
     "<c:DeliveredEvent xmlns:c=\"urn:csta\"><c:monitorCrossRefID>7</c:monitorCrossRefID>"
     "</c:DeliveredEvent>",
     true},
    {"default namespace", "<DeliveredEvent xmlns=\"urn:csta\">" + Call + "</DeliveredEvent>", true},
    {"undeclared prefix", "<c:DeliveredEvent>" + Call + "</c:DeliveredEvent>", true},
    {"cdata before the root", "<![CDATA[<DeliveredEvent>]]><presence/>", false},
    {"cdata inside", "<presence from=\"0\"><presenceNote><![CDATA[<x>&]]></presenceNote></presence>", true},
    {"doctype with an entity",
     "<!DOCTYPE presence [<!ENTITY n \"note\">]><presence><presenceNote>&n;</presenceNote>"
     "</presence>",
     false},
    {"truncated", "<DeliveredEvent>" + Call, false},
    {"cut inside a tag", "<DeliveredEvent><monitorCross", false},
    {"two roots", "<presence/><DeliveredEvent>" + Call + "</DeliveredEvent>", false},
    {"junk after the root", "<presence status=\"Away\"/>trailing", false},
    {"status text", "Server is going down", false},
    {"declaration only", "<?xml version=\"1.0\"?>", false},
    {"empty", "", false},
    {"case differs", "<deliveredEvent>" + Call + "</deliveredEvent>", true},
    {"bad byte in a name",
     "<Deliv\xFF"
     "eredEvent/>",
     false},
    {"utf-16 mark on utf-8 text", "\xFF\xFE<presence/>", false},
};

template <typename Event> void expectSameOutcome(const Case& c)
{
    bool handedOver = false;
    const Outcome once = oneParse<Event>(c.text, handedOver);
    Outcome twice = twoParses<Event>(c.text);
    EXPECT_EQ(once.root, twice.root);
    EXPECT_EQ(once.ok, twice.ok);
    EXPECT_EQ(once.fields, twice.fields);
    EXPECT_EQ(handedOver, c.handedOver);
    {
        // A document read once is reported once, and so is a text that did
        // not parse: it fails the reader without a second parse.
        std::vector<std::string> reports;
        {
            ProtocolLogCapture log;
            xmlFreeDoc(parseXml(c.text));
            reports = log.sink().messages();
        }
        ASSERT_GE(twice.log.size(), 2 * reports.size());
        EXPECT_TRUE(std::equal(reports.begin(), reports.end(), twice.log.begin() + reports.size()));
        twice.log.erase(twice.log.begin() + reports.size(), twice.log.begin() + 2 * reports.size());
    }
    EXPECT_EQ(once.log, twice.log);
}

} // namespace

namespace {

void expectSameOutcomes(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameOutcome<DeliveredEvent>(c);
        expectSameOutcome<ConnectionClearedEvent>(c);
        expectSameOutcome<StatusMessageEvent>(c);
    }
}

} // namespace

TEST(SingleParse, GivesTheRootResultAndLogOfTwoParsesForEveryEventFixture)
{
    const std::vector<Case> cases = fixtureCases();
    ASSERT_GT(cases.size(), 100u);
    expectSameOutcomes(cases);
}

TEST(SingleParse, GivesTheRootResultAndLogOfTwoParsesForHostileTexts)
{
    expectSameOutcomes(hostileCases);
}

TEST(SingleParseHandOver, GoesOnlyToTheSameTextOnceAndIsFreedWhenNobodyTakesIt)
{
    const std::string text = "<presence from=\"0\" status=\"Away\"/>";
    {
        ParsedText parsed(text);
        parsed.handOver();
        // Another text is parsed on its own.
        StatusMessageEvent other;
        EXPECT_TRUE(other.parse("<presence from=\"5\"/>"));
        EXPECT_EQ(other.params().from, "5");
        EXPECT_FALSE(parsed.taken());
        // An equal text in another string takes it.
        const std::string copy = text;
        StatusMessageEvent first;
        EXPECT_TRUE(first.parse(copy));
        EXPECT_TRUE(parsed.taken());
        // A second reader of the same text gets a document of its own.
        StatusMessageEvent second;
        EXPECT_TRUE(second.parse(text));
        EXPECT_EQ(first.params().status, "Away");
        EXPECT_EQ(second.params().status, "Away");
    }
    // Offered and never taken: freed with the ParsedText (the leak checker
    // would see it), and nothing is offered any more.
    {
        ParsedText parsed(text);
        parsed.handOver();
    }
    ParsedText later(text);
    EXPECT_NE(later.doc(), nullptr);
    StatusMessageEvent reader;
    EXPECT_TRUE(reader.parse(text));
    EXPECT_FALSE(later.taken());
}
