/*
 * Checks how a ChrChanged frame becomes a rule object and how that object is written back, plus
 * the smaller ChrStatusChanged and ChrDeleted frames. Most tests take one path: chrChanged wraps a
 * chrInfo body, parseChr runs the event on it and returns the rule, and the test compares fields
 * or the text of toXml with a literal. The whole rule is written in another layout than it is
 * read, while its parts keep theirs, so many tables compare only the parts. The tests share no
 * state and can run in any order.
 */
#include "protocol/events/CallHandlingRule.h"
#include "protocol/events/ChrChangedEvent.h"
#include "protocol/events/ChrDeletedEvent.h"
#include "protocol/events/ChrStatusChangedEvent.h"
#include "protocol/events/FindMeRule.h"

#include "CompactXml.h"
#include "protocol/xml/XmlContent.h"
#include "RuleTestSupport.h"
#include "support/EntityExpansion.h"
#include "support/FixtureFile.h"

#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An item of another class gives null, so the cast also checks which class the reader made for an
// element. The result shares ownership with the item in the rule's list.
template <typename T> boost::shared_ptr<T> as(const RuleDataPtr& item)
{
    return boost::dynamic_pointer_cast<T>(item);
}

// ChrChanged's result and rule; null when not delivered.
ChrPtr parseChr(const std::string& xml, bool* delivered = nullptr)
{
    // The event lives only for this call. The rule is held by a shared pointer, so the one
    // returned stays valid after the event is gone.
    ChrChangedEvent event;
    const bool ok = event.parse(xml);
    if (delivered) {
        *delivered = ok;
    }
    // Checked both ways on each call: delivered means a rule is there, not delivered means none
    // is. EXPECT is used since gtest's ASSERT macros need a function that returns void.
    if (ok) {
        EXPECT_TRUE(event.params().rule) << "a delivered ChrChanged always has its rule";
    } else {
        EXPECT_FALSE(event.params().rule);
    }
    return as<Chr>(event.params().rule);
}

// The body goes in as raw markup, so callers escape their own texts. An empty body gives an empty
// chrInfo, which still makes a rule.
std::string chrChanged(const std::string& chrInfoBody)
{
    return "<ChrChanged><chrInfo>" + chrInfoBody + "</chrInfo></ChrChanged>";
}

// What toXml must give for events/ChrChanged.xml, indented or compact. It has no ruleId, which the
// writer leaves out, and the three parts sit inside a Chr element. The ampersand of the name is
// escaped, while umlaut and emoji stay plain UTF-8.
const char* const kFixtureRuleWritten =
    "<name>Büro &amp; Nacht 😀</name><enabled>true</enabled><number>3</number><displayCid>true</displayCid>"
    "<Chr><Triggers><Busy></Busy><NoAnswer><elem>25</elem></NoAnswer><AnyCall></AnyCall></Triggers>"
    "<Conditions><Presence><elem>4</elem><elem>6</elem></Presence>"
    "<CallFrom><elem>Internal</elem><elem>External</elem><elem>7001</elem></CallFrom>"
    "<DateRange><elem>2026-12-24</elem><elem>2026-12-26</elem></DateRange>"
    "<TimeFrame><elem>08:00</elem><elem>12:00</elem><elem>13:00</elem><elem>17:30</elem></TimeFrame>"
    "<WeekDays><elem>5</elem><elem>7</elem></WeekDays><Holidays></Holidays><Location><elem>2</elem></Location>"
    "</Conditions><Actions><FindMe>"
    "<elemTry><Try><elemTo><To><elemExt><Ext><elem>201</elem><elem>202</elem></Ext></elemExt>"
    "<elemId><Id><elem>u-7</elem></Id></elemId><elemAssigned><Assigned><elem>cell</elem></Assigned></elemAssigned>"
    "<elemAll><All><elem>true</elem></All></elemAll></To></elemTo><elemFor><For><elem>20</elem></For></elemFor>"
    "<elemAsk><Ask><elem>1</elem></Ask></elemAsk></Try></elemTry>"
    "<elemTry><Try><elemTo><To><elemExt><Ext><elem>+4930123</elem></Ext></elemExt><elemId><Id></Id></elemId>"
    "<elemAssigned><Assigned></Assigned></elemAssigned><elemAll><All></All></elemAll></To></elemTo>"
    "<elemFor><For><elem>30</elem></For></elemFor><elemAsk><Ask><elem>0</elem></Ask></elemAsk></Try></elemTry>"
    "<elemBad><Bad><elemForwardToVM><ForwardToVM><elem>1.p</elem></ForwardToVM></elemForwardToVM></Bad></elemBad>"
    "<elem>Updates</elem></FindMe></Actions></Chr>";

} // namespace

TEST(CallHandlingRule, FixtureReadsEveryKindIndentedOrCompact)
{
    const std::string pretty = fixtureFile("events/ChrChanged.xml");
    for (const std::string& xml : {pretty, compactXml(pretty)}) {
        // The two forms differ in length, so the size in the trace tells which one failed without
        // printing the whole document.
        SCOPED_TRACE(xml.size());
        const ChrPtr rule = parseChr(xml);
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->elementName(), "Chr");
        EXPECT_EQ(rule->ruleId, "12");
        EXPECT_TRUE(rule->enabled);
        EXPECT_EQ(rule->number, 3);
        // Compared as UTF-8 bytes: the four escaped bytes are the emoji that kFixtureRuleWritten
        // holds as a character. The umlaut matches only while this source file is itself read as
        // UTF-8.
        EXPECT_EQ(rule->name, "Büro & Nacht \xF0\x9F\x98\x80");
        EXPECT_TRUE(rule->displayCid);

        const RuleDataList& triggers = rule->triggers->items;
        // Fatal, because the indexes below would run past the end of a shorter list.
        ASSERT_EQ(triggers.size(), 3u);
        EXPECT_EQ(triggers[0]->elementName(), "Busy");
        ASSERT_TRUE(as<RuleSingleValue<uint32_t>>(triggers[1]));
        EXPECT_EQ(as<RuleSingleValue<uint32_t>>(triggers[1])->value, 25u);
        EXPECT_EQ(triggers[2]->elementName(), "AnyCall");

        const RuleDataList& conditions = rule->conditions->items;
        ASSERT_EQ(conditions.size(), 7u);
        EXPECT_EQ(as<ChrPresence>(conditions[0])->values, (std::vector<int32_t>{4, 6}));
        // Each item is a kind and its text: Internal gives kind 1, External kind 2, and another
        // text such as 7001 gives kind 0 with the text kept.
        EXPECT_EQ(as<ChrCallFrom>(conditions[1])->items,
                  (std::vector<ChrCallFromItem>{{1, "Internal"}, {2, "External"}, {0, "7001"}}));
        EXPECT_EQ(as<ChrDateRange>(conditions[2])->from, "2026-12-24");
        EXPECT_EQ(as<ChrDateRange>(conditions[2])->to, "2026-12-26");
        // Times pair up by position: elements one and two make the first frame, three and four the
        // second.
        EXPECT_EQ(as<ChrTimeOfDay>(conditions[3])->frames,
                  (std::vector<ChrTimeOfDay::Frame>{{"08:00", "12:00"}, {"13:00", "17:30"}}));
        EXPECT_EQ(as<ChrDaysOfWeek>(conditions[4])->values, (std::vector<int32_t>{5, 7}));
        EXPECT_EQ(conditions[5]->elementName(), "Holidays");
        // Location shares the class of NoAnswer, a single unsigned 32-bit value, whereas Presence
        // and WeekDays hold lists of signed numbers.
        EXPECT_EQ(as<RuleSingleValue<uint32_t>>(conditions[6])->value, 2u);

        ASSERT_EQ(rule->actions->items.size(), 1u);
        const auto findMe = as<ChrFindMe>(rule->actions->items[0]);
        ASSERT_TRUE(findMe);
        EXPECT_EQ(findMe->tries.size(), 2u);
        // The Updates element at the end of FindMe becomes this flag; it is not counted among the
        // tries.
        EXPECT_TRUE(findMe->updates);
        ASSERT_TRUE(findMe->bad);
        EXPECT_EQ(findMe->bad->actionKind, 1);

        // Indentation is skipped wherever the readers go by position.
        EXPECT_EQ(rule->toXml(), kFixtureRuleWritten);
    }
}

TEST(CallHandlingRule, WriterGivesTheServersBytes)
{
    // The server's own example, read and written back byte for byte.
    const ChrPtr rule = parseChr(chrChanged(
        "<ruleId>12</ruleId><enabled>true</enabled><number>3</number><name>Day</name><displayCid>false</displayCid>"
        "<Triggers><NoAnswer><elem>20</elem></NoAnswer></Triggers><Conditions><Presence><elem>1</elem><elem>4</elem>"
        "</Presence></Conditions><Actions><ForwardToVM><elem>1.p</elem></ForwardToVM></Actions>"));
    ASSERT_TRUE(rule);
    // ruleId is read but not written, name moves to the front, and the parts go inside Chr. The
    // parts themselves keep the bytes they came with.
    EXPECT_EQ(rule->toXml(), "<name>Day</name><enabled>true</enabled><number>3</number><displayCid>false</displayCid>"
                             "<Chr><Triggers><NoAnswer><elem>20</elem></NoAnswer></Triggers><Conditions><Presence>"
                             "<elem>1</elem><elem>4</elem></Presence></Conditions><Actions><ForwardToVM><elem>1.p"
                             "</elem></ForwardToVM></Actions></Chr>");

    // An empty chrInfo: empty texts, false flags, number 0, three empty parts.
    const ChrPtr empty = parseChr(chrChanged(""));
    // An empty chrInfo still counts as a rule. Its three parts must exist as empty objects, since
    // the checks below go straight through their pointers.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ruleId, "");
    EXPECT_TRUE(empty->triggers->items.empty());
    EXPECT_TRUE(empty->conditions->items.empty());
    EXPECT_TRUE(empty->actions->items.empty());
    EXPECT_EQ(empty->toXml(), "<name></name><enabled>false</enabled><number>0</number><displayCid>false</displayCid>"
                              "<Chr><Triggers></Triggers><Conditions></Conditions><Actions></Actions></Chr>");
}

TEST(CallHandlingRule, BlankTextIsAValueIndentationIsNot)
{
    // The blank name and the blank elem are values and stay, while line breaks and spaces between
    // elements are dropped. The comment inside ruleId splits its text into two nodes; the reader
    // joins them, so a and b come back as ab.
    const ChrPtr rule = parseChr(chrChanged("<name> </name><ruleId>a<!-- c -->b</ruleId>\n  <Actions>\n    <ForwardTo>"
                                            "\n      <elem> </elem>\n    </ForwardTo>\n  </Actions>\n"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->name, " ");
    EXPECT_EQ(rule->ruleId, "ab");
    EXPECT_EQ(rule->actions->toXml(), "<Actions><ForwardTo><elem> </elem></ForwardTo></Actions>");
    // A container holding only indentation has no items.
    const ChrPtr empty = parseChr(chrChanged("<Conditions>\n  <Presence>\n  </Presence>\n</Conditions>"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->conditions->toXml(), "<Conditions><Presence></Presence></Conditions>");
}

// A rule's text is a sum of pieces, each bounded; the sum stops at the same
// bound, however many entity references a tree holds (the program's own
// parse refuses them, so libxml2 builds this one).
TEST(CallHandlingRule, TextStopsAtTheBoundOfEveryText)
{
    // Added up in full, 200 references to 64 KiB of text would come to 13,107,200 bytes, more than
    // the result is allowed to reach.
    const std::string xml = entityDeclaration("name", 64 * 1024) + "<name>" + entityReferences(200) + "</name>";
    // Without XML_PARSE_NOENT libxml2 leaves the references as nodes in the tree instead of
    // replacing them, so the text is only multiplied when RuleNodes::text walks them.
    const XmlDocHolder doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "raw.xml", nullptr, XML_PARSE_NONET));
    ASSERT_TRUE(doc);
    const std::string text = RuleNodes::text(xmlDocGetRootElement(doc.get()));
    // The sum may stop after the piece that reaches the bound, not in the middle of it. The result
    // can therefore end above the bound, but by one piece at most, which is 64 KiB here.
    EXPECT_GE(text.size(), XmlContent::MaxTextBytes);
    EXPECT_LE(text.size(), XmlContent::MaxTextBytes + 64 * 1024);
}

TEST(CallHandlingRule, NumberIsLowSixteenBitsAndMinusTenIsNeverDelivered)
{
    // The number is narrowed before it is compared with the marker: 65526 is 65536 minus 10, so
    // its low 16 bits read as -10 and the rule is dropped like a literal -10. In the same way
    // 32768 turns into -32768, but that is an ordinary number and is delivered.
    struct Case
    {
        const char* text;
        bool delivered;
        // Compared only for delivered rows; the 0 of a dropped row is a filler.
        int16_t number;
    };
    const Case cases[] = {
        // The server's marker for a rule it does not show: dropped, on purpose.
        {"-10", false, 0},
        {"65526", false, 0},
        {"-9", true, -9},
        {"32767", true, 32767},
        {"32768", true, -32768},
        {"", true, 0},
        {"x7", true, 0},
        {"12th", true, 12},
        // atoi saturates at INT32_MAX, whose low 16 bits are -1 (glibc's atoi would give 0x4876E7FF: -6145).
        {"99999999999", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool delivered = false;
        const ChrPtr rule = parseChr(chrChanged(std::string("<number>") + c.text + "</number>"), &delivered);
        EXPECT_EQ(delivered, c.delivered);
        if (c.delivered) {
            ASSERT_TRUE(rule);
            EXPECT_EQ(rule->number, c.number);
            // The writer gives the narrowed number, not the text that was sent: 32768 goes out as
            // -32768, 12th as 12 and an empty number as 0.
            EXPECT_NE(rule->toXml().find("<number>" + std::to_string(c.number) + "</number>"), std::string::npos);
        }
    }
    // Starts as true, so the false checked below must come from parseChr and not from the initial
    // value.
    bool delivered = true;
    EXPECT_FALSE(parseChr(fixtureFile("events/ChrChanged-hidden.xml"), &delivered));
    EXPECT_FALSE(delivered);
}

TEST(CallHandlingRule, DocumentsWithoutARuleAreNotDelivered)
{
    // Either the text is not well-formed XML, or the path from ChrChanged to chrInfo finds nothing
    // because an element is missing, spelled in another case, in a namespace or under another
    // root. A chrInfo that exists but is empty does give a rule.
    const char* const texts[] = {
        "",
        "no xml at all",
        "<ChrChanged",
        "<ChrChanged/>",
        "<ChrChanged><other/></ChrChanged>",
        "<ChrChanged><chrinfo><ruleId>1</ruleId></chrinfo></ChrChanged>", // names are case-sensitive
        // A namespace on the root: "/ChrChanged/chrInfo" selects nothing.
        "<ChrChanged xmlns=\"urn:x\"><chrInfo><ruleId>1</ruleId></chrInfo></ChrChanged>",
        "<ChrDeleted><chrInfo><ruleId>1</ruleId></chrInfo></ChrDeleted>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        bool delivered = true;
        EXPECT_FALSE(parseChr(text, &delivered));
        EXPECT_FALSE(delivered);
    }
}

TEST(CallHandlingRule, ForwardToVmCodesAndSuffix)
{
    // The text before the first dot picks the code: -2 gives 1, and 0 to 4 give 2 to 6. The other
    // texts here give code 0. Texts are compared, not numbers, so 01 does not count as 1.
    struct Case
    {
        const char* element;
        int32_t code;
        // Set by whatever follows the first dot, not just by p: 1.x.y is cut there, giving code 3
        // for the 1 and a set flag.
        bool pSuffix;
        const char* written;
    };
    const Case cases[] = {
        {"<ForwardToVM><elem>-2</elem></ForwardToVM>", 1, false, "-2"},
        {"<ForwardToVM><elem>0</elem></ForwardToVM>", 2, false, "0"},
        {"<ForwardToVM><elem>1</elem></ForwardToVM>", 3, false, "1"},
        {"<ForwardToVM><elem>2</elem></ForwardToVM>", 4, false, "2"},
        {"<ForwardToVM><elem>3.p</elem></ForwardToVM>", 5, true, "3.p"},
        // Any suffix is written back as the ".p" the server knows.
        {"<ForwardToVM><elem>4.q</elem></ForwardToVM>", 6, true, "4.p"},
        {"<ForwardToVM><elem>1.x.y</elem></ForwardToVM>", 3, true, "1.p"},
        // No code for "-1" or unknown text: written as the server's "-3", on purpose.
        {"<ForwardToVM><elem>-1</elem></ForwardToVM>", 0, false, "-3"},
        {"<ForwardToVM><elem>01</elem></ForwardToVM>", 0, false, "-3"},
        {"<ForwardToVM><elem>.p</elem></ForwardToVM>", 0, true, "-3.p"},
        // A bare text is not the first child's child; no child at all reads as "".
        {"<ForwardToVM>2</ForwardToVM>", 0, false, "-3"},
        {"<ForwardToVM></ForwardToVM>", 0, false, "-3"},
        {"<ForwardToVM><elem/></ForwardToVM>", 0, false, "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const ChrPtr rule = parseChr(chrChanged(std::string("<Actions>") + c.element + "</Actions>"));
        ASSERT_TRUE(rule);
        ASSERT_EQ(rule->actions->items.size(), 1u);
        const auto vm = as<ChrForwardToVm>(rule->actions->items[0]);
        ASSERT_TRUE(vm);
        EXPECT_EQ(vm->code, c.code);
        EXPECT_EQ(vm->pSuffix, c.pSuffix);
        // For code 0 the text that was sent is lost: -1 and 01 both go out as -3. The suffix is
        // kept apart from the code, so a lone .p becomes -3.p.
        EXPECT_EQ(vm->toXml(), std::string("<ForwardToVM><elem>") + c.written + "</elem></ForwardToVM>");
    }
}

TEST(CallHandlingRule, OneActionByPriority)
{
    // Only one action is kept, and its kind counts before its position: FindMe wins over a
    // ForwardTo in front of it, and ForwardToVM over an earlier Reject. Of two ForwardTo elements
    // the first stays, so 201 wins over 202. Elements that are no action, such as Busy, are
    // dropped.
    struct Case
    {
        const char* actions;
        const char* written;
    };
    // A ForwardTo with bare text reads as if the text stood in an elem, unlike ForwardToVM, where
    // bare text gives no code. An empty FindMe is still an action and is written with an empty
    // elemBad.
    const Case cases[] = {
        {"<ForwardTo><elem>201</elem></ForwardTo><FindMe></FindMe>", "<FindMe><elemBad></elemBad></FindMe>"},
        {"<ForwardTo><elem>201</elem></ForwardTo><ForwardTo><elem>202</elem></ForwardTo>",
         "<ForwardTo><elem>201</elem></ForwardTo>"},
        {"<Reject/><ForwardToVM><elem>0</elem></ForwardToVM>", "<ForwardToVM><elem>0</elem></ForwardToVM>"},
        {"<Reject/><Busy/>", "<Reject></Reject>"},
        {"<ForwardTo>201</ForwardTo>", "<ForwardTo><elem>201</elem></ForwardTo>"},
        {"<Busy/>", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        const ChrPtr rule = parseChr(chrChanged(std::string("<Actions>") + c.actions + "</Actions>"));
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->actions->toXml(), std::string("<Actions>") + c.written + "</Actions>");
    }
    const ChrPtr rule = parseChr(fixtureFile("events/ChrChanged-forwardTo.xml"));
    ASSERT_TRUE(rule);
    // Right next to the marker -10, yet delivered: other negative numbers are ordinary ones.
    EXPECT_EQ(rule->number, -9);
    EXPECT_EQ(rule->actions->toXml(), "<Actions><ForwardTo><elem>+49 30 1234</elem></ForwardTo></Actions>");
}

TEST(CallHandlingRule, ConditionsAndTriggersByPosition)
{
    struct Case
    {
        // Holds either a Conditions or a Triggers element, not both; the choice in the loop below
        // depends on it.
        const char* part;
        const char* written;
    };
    // Numbers are not held to a range: a week day of 9 is kept, and a negative text in an unsigned
    // field wraps, so -1 becomes 4294967295, which is 2 to the 32nd minus 1. An unknown trigger is
    // dropped, and AnyCall loses its content.
    const Case cases[] = {
        // A date range with one position: an empty "to".
        {"<Conditions><DateRange><elem>2026-01-01</elem></DateRange></Conditions>",
         "<Conditions><DateRange><elem>2026-01-01</elem><elem></elem></DateRange></Conditions>"},
        {"<Conditions><DateRange/></Conditions>",
         "<Conditions><DateRange><elem></elem><elem></elem></DateRange></Conditions>"},
        // An odd last "from" keeps its frame with an empty "to".
        {"<Conditions><TimeFrame><elem>08:00</elem><elem>12:00</elem><elem>13:00</elem></TimeFrame></Conditions>",
         "<Conditions><TimeFrame><elem>08:00</elem><elem>12:00</elem><elem>13:00</elem><elem></elem></TimeFrame>"
         "</Conditions>"},
        {"<Conditions><TimeFrame/></Conditions>", "<Conditions><TimeFrame></TimeFrame></Conditions>"},
        // Numbers: atoi's prefix, saturating; "-5" as unsigned is written so.
        {"<Conditions><Presence><elem>7x</elem><elem>-3</elem><elem/><elem>99999999999</elem></Presence></Conditions>",
         "<Conditions><Presence><elem>7</elem><elem>-3</elem><elem>0</elem><elem>2147483647</elem></Presence>"
         "</Conditions>"},
        {"<Conditions><WeekDays><elem>9</elem></WeekDays><Location>-1</Location></Conditions>",
         "<Conditions><WeekDays><elem>9</elem></WeekDays><Location><elem>4294967295</elem></Location></Conditions>"},
        {"<Triggers><NoAnswer><elem>-5</elem></NoAnswer><NoAnswer/><Unknown/><AnyCall>x</AnyCall></Triggers>",
         "<Triggers><NoAnswer><elem>4294967291</elem></NoAnswer><NoAnswer><elem>0</elem></NoAnswer>"
         "<AnyCall></AnyCall></Triggers>"},
        // Unknown CallFrom texts are kept as they are.
        {"<Conditions><CallFrom><elem>internal</elem><elem></elem></CallFrom></Conditions>",
         "<Conditions><CallFrom><elem>internal</elem><elem></elem></CallFrom></Conditions>"},
        // Comments and text between elements are no positions.
        {"<Conditions><!-- c --><DateRange><!-- c --><elem>a</elem><!-- c --><elem>b</elem></DateRange>"
         "<Presence><!-- c --></Presence></Conditions>",
         "<Conditions><DateRange><elem>a</elem><elem>b</elem></DateRange><Presence></Presence></Conditions>"},
        // A text with more than blanks is a position like an element (and has
        // no value text: that is its first child's).
        {"<Conditions><DateRange>x<elem>b</elem></DateRange></Conditions>",
         "<Conditions><DateRange><elem></elem><elem>b</elem></DateRange></Conditions>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const ChrPtr rule = parseChr(chrChanged(c.part));
        ASSERT_TRUE(rule);
        // The part that was not sent is an empty list, so triggers with items mean the row is
        // about triggers. A Triggers row that gave no item would be compared with the written
        // conditions and fail.
        const std::string written = rule->triggers->items.empty() ? rule->conditions->toXml() : rule->triggers->toXml();
        EXPECT_EQ(written, c.written);
    }
}

TEST(CallHandlingRule, PartsRoundTripAndTheWholeRuleDoesNot)
{
    const ChrPtr rule = parseChr(fixtureFile("events/ChrChanged.xml"));
    ASSERT_TRUE(rule);
    // Each part reads back what it wrote.
    const std::string triggers = rule->triggers->toXml();
    const std::string conditions = rule->conditions->toXml();
    const std::string actions = rule->actions->toXml();
    // The parts go directly under chrInfo, where the reader looks for them. ruleId is added by
    // hand because the writer leaves it out.
    const ChrPtr again = parseChr(chrChanged("<ruleId>12</ruleId>" + triggers + conditions + actions));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->triggers->toXml(), triggers);
    EXPECT_EQ(again->conditions->toXml(), conditions);
    EXPECT_EQ(again->actions->toXml(), actions);

    // The whole rule's layout is not chrInfo's, on purpose: ruleId and the
    // parts (inside "Chr") do not come back.
    const ChrPtr whole = parseChr(chrChanged(rule->toXml()));
    // The rule is still delivered: name and number are direct children of chrInfo in both layouts
    // and come back. The parts are one level deeper, inside Chr, and read as empty lists.
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->ruleId, "");
    EXPECT_EQ(whole->name, rule->name);
    EXPECT_EQ(whole->number, 3);
    EXPECT_TRUE(whole->triggers->items.empty());
    EXPECT_TRUE(whole->actions->items.empty());
}

TEST(CallHandlingRule, EveryTextIsEscapedWhenWritten)
{
    // Holds the five characters that have a predefined entity in XML, and the sequence that ends a
    // CDATA section, which may not stand raw in element text. Escaping its last character is
    // enough to break it up.
    const std::string nasty = "a&b<c>d\"e'f]]>g";
    const std::string escaped = "a&amp;b&lt;c&gt;d&quot;e&apos;f]]&gt;g";
    // Built through the makers with no parser involved, so the raw texts reach the writer and
    // escaping is its job alone.
    const ChrPtr rule = boost::dynamic_pointer_cast<Chr>(
        ChrMake::Chr("1", true, 5, nasty, false, ChrMake::Triggers({}),
                     ChrMake::Conditions({ChrMake::CallFrom({{0, nasty}, {1, nasty}}), ChrMake::DateRange(nasty, nasty),
                                          ChrMake::TimeFrame({{nasty, nasty}})}),
                     ChrMake::Actions({ChrMake::ForwardTo(nasty)})));
    ASSERT_TRUE(rule);
    const std::string written = rule->toXml();
    EXPECT_TRUE(wellFormed(written)) << written;
    EXPECT_EQ(written.find(nasty), std::string::npos);
    EXPECT_NE(written.find("<name>" + escaped + "</name>"), std::string::npos);
    // The second item has kind 1, so the word Internal is written in place of its text; the item
    // of kind 0 writes its own.
    EXPECT_NE(written.find("<CallFrom><elem>" + escaped + "</elem><elem>Internal</elem></CallFrom>"),
              std::string::npos);
    // And the texts read back as they were.
    const std::string parts = rule->conditions->toXml() + rule->actions->toXml();
    const ChrPtr back = parseChr(chrChanged("<name>" + escaped + "</name>" + parts));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, nasty);
    // The written forms are compared rather than the items, since the item of kind 1 reads back
    // with the text Internal, not the one it was made with.
    EXPECT_EQ(back->conditions->toXml(), rule->conditions->toXml());
    EXPECT_EQ(as<RuleSingleValue<std::string>>(back->actions->items.at(0))->value, nasty);
}

TEST(CallHandlingRule, StatusAndDeletedAreAlwaysDelivered)
{
    // parse must say true for each row, even for text that is no XML. These two events then give
    // false flags or an empty ruleId, whereas ChrChanged is not delivered without a rule.
    struct Case
    {
        std::string xml;
        bool present;
        bool active;
    };
    const std::string pretty = fixtureFile("events/ChrStatusChanged.xml");
    // Only the exact text true sets a flag, so TRUE leaves chPresent false without touching
    // chActive.
    const Case cases[] = {
        {pretty, true, true},
        {compactXml(pretty), true, true},
        {"<ChrStatusChanged><ChPresent>true</ChPresent></ChrStatusChanged>", true, false},
        {"<ChrStatusChanged><ChActive>true</ChActive><ChPresent>TRUE</ChPresent></ChrStatusChanged>", false, true},
        {"<ChrStatusChanged/>", false, false},
        {"no xml", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ChrStatusChangedEvent event;
        EXPECT_TRUE(event.parse(c.xml));
        EXPECT_EQ(event.params().chPresent, c.present);
        EXPECT_EQ(event.params().chActive, c.active);
    }

    const std::string deleted = fixtureFile("events/ChrDeleted.xml");
    // Each pair is a document and the ruleId expected from it. Entities are decoded, so the id
    // holds a plain ampersand.
    const std::pair<std::string, std::string> deletions[] = {
        {deleted, "12"},
        {compactXml(deleted), "12"},
        {"<ChrDeleted><ruleId>r&amp;1</ruleId></ChrDeleted>", "r&1"},
        {"<ChrDeleted/>", ""},
        {"<ChrDeleted", ""},
    };
    for (const auto& d : deletions) {
        SCOPED_TRACE(d.first);
        ChrDeletedEvent event;
        EXPECT_TRUE(event.parse(d.first));
        EXPECT_EQ(event.params().ruleId, d.second);
    }
}

TEST(CallHandlingRule, RuleObjectsDieAsTheirClassThroughTheBase)
{
    // Owned through the base alone (not from a maker): the virtual
    // destructor frees the vector and texts (LSan would see the leak).
    std::unique_ptr<RuleDataInfo> owned(new ChrTimeOfDay(std::vector<ChrTimeOfDay::Frame>{{"08:00", "12:00"}}));
    EXPECT_EQ(owned->toXml(), "<TimeFrame><elem>08:00</elem><elem>12:00</elem></TimeFrame>");
    // reset deletes the ChrTimeOfDay through the base pointer, and the ChrPresence goes the same
    // way at the end of the test. Without a virtual destructor in RuleDataInfo both would be
    // undefined behaviour.
    owned.reset(new ChrPresence({1, 2, 3}));
    EXPECT_EQ(owned->elementName(), "Presence");
}
