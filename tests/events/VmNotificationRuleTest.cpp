/*
 * Checks how notification rules are read from XML, held as a tree of typed parts and written back
 * by toXml(). Most tests wrap a fragment in an added-event document, parse it and compare the
 * rewritten text with expected bytes, which covers reading and writing in one go. Where types or
 * single values matter, parts are cast down with as and their fields inspected. The events' parse
 * returns true whatever the input, and a missing rule shows only as a null pointer, so tests
 * assert the rule before using it. The last test runs the other way, from a rule built with
 * VmNtfMake to text and back.
 */
#include "protocol/events/VmNtfDeletedEvent.h"
#include "protocol/events/VmNtfRule.h"
#include "protocol/events/VmNtfRuleEvent.h"

#include "CompactXml.h"
#include "RuleTestSupport.h"
#include "support/FixtureFile.h"

#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives null when the item is null or of another type, so a non-null result also proves which
// class the reader chose. The result shares ownership with the item.
template <typename T> boost::shared_ptr<T> as(const RuleDataPtr& item)
{
    return boost::dynamic_pointer_cast<T>(item);
}

// The rule VmNtfAdded delivers (it always is delivered); null when none.
VmNtfRulePtr parseAdded(const std::string& xml)
{
    VmNtfAddedEvent event;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_TRUE(event.parse(xml));
    // The returned pointer shares ownership, so the rule outlives the local event.
    return as<VmNtfRule>(event.params().rule);
}

// The body becomes the content of "VmNtf", so a test names only the parts it is about. Without an
// "Enabled" in the body the rule reads as not enabled.
VmNtfRulePtr parseVmNtf(const std::string& vmNtfBody)
{
    return parseAdded("<VmNtfAdded><VmNtfRule><VmNtf>" + vmNtfBody + "</VmNtf></VmNtfRule></VmNtfAdded>");
}

// What the rule's parts write, without the "VmNtf" and "Enabled" around them.
std::string partsXml(const VmNtfRule& rule)
{
    // Parts are joined in the order they were read. An unknown element makes no part, so it shows
    // up as an empty string.
    std::string out;
    for (const RuleDataPtr& part : rule.parts) {
        out += part->toXml();
    }
    return out;
}

// Expected from both the added and the updated fixture, so it can hold nothing in which they
// differ, such as the ruleId. Lists repeat "elem", while each field of a compound part sits in
// "elem" plus the field's name, around an element of that name. The "&amp;" shows that texts are
// escaped on writing.
const char* const kFixtureWritten =
    "<VmNtf><Enabled><elem>true</elem></Enabled><MessageClass><elem>urgent</elem><elem>normal</elem></MessageClass>"
    "<MessageMedia><elem>fax</elem></MessageMedia><MessageFrom><elem>201</elem><elem>Zoë &amp; Co</elem>"
    "</MessageFrom><MessageOlderThan><elem>30</elem></MessageOlderThan><WhenTimeOfDay><elem>18:00</elem>"
    "<elem>07:00</elem></WhenTimeOfDay><DaysOfWeek><elem>0</elem><elem>4</elem></DaysOfWeek><IfUnread><elem>delete"
    "</elem></IfUnread><NotifInterval><elemPeriod><Period><elem>15</elem></Period></elemPeriod><elemStartFrom>"
    "<StartFrom><elem>2026-12-24 18:00</elem></StartFrom></elemStartFrom></NotifInterval><Notify><elemTransport>"
    "<Transport><elemBy><By><elem>call</elem></By></elemBy><elemDestination><Destination><elem>202</elem><elem>"
    "+4930123</elem></Destination></elemDestination><elemCallMethod><CallMethod><elem>sequentially</elem>"
    "</CallMethod></elemCallMethod><elemToAttach><ToAttach><elem>true</elem></ToAttach></elemToAttach><elemAttempts>"
    "<Attempts><elem>3</elem></Attempts></elemAttempts><elemPause><Pause><elem>60</elem></Pause></elemPause>"
    "</Transport></elemTransport><elemTransport><Transport><elemBy><By><elem>e-mail</elem></By></elemBy>"
    "<elemDestination><Destination><elem>night@example.com</elem></Destination></elemDestination><elemCallMethod>"
    "<CallMethod><elem>simultaneously</elem></CallMethod></elemCallMethod><elemToAttach><ToAttach><elem>false</elem>"
    "</ToAttach></elemToAttach><elemAttempts><Attempts><elem>0</elem></Attempts></elemAttempts><elemPause><Pause>"
    "<elem>0</elem></Pause></elemPause></Transport></elemTransport></Notify></VmNtf>";

} // namespace

TEST(VmNotificationRule, FixtureReadsEveryPartIndentedOrCompact)
{
    const std::string added = fixtureFile("events/VmNtfAdded.xml");
    const std::string updated = fixtureFile("events/VmNtfUpdated.xml");
    for (const std::string& xml : {added, compactXml(added), updated, compactXml(updated)}) {
        SCOPED_TRACE(xml.substr(0, 40));
        // The root's name decides which event class must read the text, since each accepts only
        // its own root and would otherwise deliver a null rule.
        const bool isUpdate = xml.find("VmNtfUpdated") != std::string::npos;
        // Copied out of the branches because each event ends with its block; the shared pointer
        // inside keeps the rule alive.
        RuleChangedParams params;
        if (isUpdate) {
            VmNtfUpdatedEvent event;
            EXPECT_TRUE(event.parse(xml));
            params = event.params();
        } else {
            VmNtfAddedEvent event;
            EXPECT_TRUE(event.parse(xml));
            params = event.params();
        }
        const auto rule = as<VmNtfRule>(params.rule);
        ASSERT_TRUE(rule);
        // The name is that of the inner element which toXml writes, not of the surrounding
        // "VmNtfRule".
        EXPECT_EQ(rule->elementName(), "VmNtf");
        EXPECT_EQ(rule->ruleId, isUpdate ? "6" : "5");
        EXPECT_EQ(rule->number, 2);
        EXPECT_EQ(rule->name, "Nacht \xF0\x9F\x98\x80");
        EXPECT_TRUE(rule->enabled);
        // "Enabled" sets the flag and is not a part, so it is not among the nine. The size is
        // asserted because the checks below index up to 8.
        ASSERT_EQ(rule->parts.size(), 9u);
        // Parts keep the document's order, so the index tells which element is meant. Elements
        // that may repeat their value become a RuleCollection, those with one value a
        // RuleSingleValue.
        EXPECT_EQ(as<RuleCollection<eMsgClass>>(rule->parts[0])->values,
                  (std::vector<eMsgClass>{MsgClassUrgent, MsgClassNormal}));
        EXPECT_EQ(as<RuleSingleValue<eMsgMedia>>(rule->parts[1])->value, MsgMediaFax);
        EXPECT_EQ(as<RuleCollection<std::string>>(rule->parts[2])->values,
                  (std::vector<std::string>{"201", "Zoë & Co"}));
        EXPECT_EQ(as<RuleSingleValue<uint32_t>>(rule->parts[3])->value, 30u);
        // The times are plain texts taken by position. A range past midnight, 18:00 to 07:00, is
        // kept as it stands and not swapped.
        EXPECT_EQ(as<VmNtfMsgTimeOfDay>(rule->parts[4])->from, "18:00");
        EXPECT_EQ(as<VmNtfMsgTimeOfDay>(rule->parts[4])->to, "07:00");
        // The texts "0" and "4" become the enum values with those same numbers.
        EXPECT_EQ(as<RuleCollection<eWeekDays>>(rule->parts[5])->values,
                  (std::vector<eWeekDays>{eWeekDays(0), eWeekDays(4)}));
        EXPECT_EQ(as<RuleSingleValue<eNtfUnread>>(rule->parts[6])->value, NtfUnreadDelete);
        const auto interval = as<VmNtfInterval>(rule->parts[7]);
        ASSERT_TRUE(interval);
        EXPECT_EQ(interval->period, 15);
        EXPECT_EQ(interval->startFrom, "2026-12-24 18:00");
        // The transports are rule items of their own, held in a collection of pointers, so each
        // needs a second cast before its fields can be read.
        const auto notify = as<RuleCollection<RuleDataPtr>>(rule->parts[8]);
        ASSERT_TRUE(notify);
        ASSERT_EQ(notify->values.size(), 2u);
        const auto call = as<VmNtfTransport>(notify->values[0]);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->by, NtfTransportCall);
        EXPECT_EQ(call->destinations, (std::vector<std::string>{"202", "+4930123"}));
        EXPECT_EQ(call->callMethod, NtfCallSequentially);
        EXPECT_TRUE(call->toAttach);
        EXPECT_EQ(call->attempts, 3);
        EXPECT_EQ(call->pause, 60);
        // Indentation is skipped in positions and in texts alike.
        EXPECT_EQ(rule->toXml(), kFixtureWritten);
    }
}

TEST(VmNotificationRule, WriterGivesTheServersBytes)
{
    // Only "By" and "Destination" are given for the transport, and ruleId, number and name stand
    // outside "VmNtf"; both matter for the bytes expected below.
    const auto rule = parseAdded(
        "<VmNtfAdded><VmNtfRule><ruleId>5</ruleId><number>2</number><name>Night</name><VmNtf><Enabled><elem>true"
        "</elem></Enabled><MessageClass><elem>urgent</elem></MessageClass><Notify><elemTransport><Transport><elemBy>"
        "<By><elem>call</elem></By></elemBy><elemDestination><Destination><elem>201</elem></Destination>"
        "</elemDestination></Transport></elemTransport></Notify></VmNtf></VmNtfRule></VmNtfAdded>");
    ASSERT_TRUE(rule);
    // Longer than the input, because a transport writes all its fields, also those it never read:
    // simultaneously, false, 0 attempts and pause 0. The rule's id, number and name are absent.
    EXPECT_EQ(rule->toXml(),
              "<VmNtf><Enabled><elem>true</elem></Enabled><MessageClass><elem>urgent</elem></MessageClass><Notify>"
              "<elemTransport><Transport><elemBy><By><elem>call</elem></By></elemBy><elemDestination><Destination>"
              "<elem>201</elem></Destination></elemDestination><elemCallMethod><CallMethod><elem>simultaneously"
              "</elem></CallMethod></elemCallMethod><elemToAttach><ToAttach><elem>false</elem></ToAttach>"
              "</elemToAttach><elemAttempts><Attempts><elem>0</elem></Attempts></elemAttempts><elemPause><Pause>"
              "<elem>0</elem></Pause></elemPause></Transport></elemTransport></Notify></VmNtf>");
    // Only "Enabled": a rule without parts.
    const auto enabledOnly = parseVmNtf("<Enabled><elem>true</elem></Enabled>");
    ASSERT_TRUE(enabledOnly);
    EXPECT_TRUE(enabledOnly->parts.empty());
    // "Enabled" comes from the flag and not from a part, so it is written even when the part list
    // is empty.
    EXPECT_EQ(enabledOnly->toXml(), "<VmNtf><Enabled><elem>true</elem></Enabled></VmNtf>");
}

// Reading and writing have separate fallbacks. An unknown class word is read as "private", while a
// class number outside the enum is written as "normal", so the two must not be merged into one
// default.
TEST(VmNotificationRule, WordsReadAndWrittenAsTheServerDoes)
{
    struct Case
    {
        const char* part;
        // What partsXml gives after part was read. A difference between the two texts is a word or
        // number the reader replaced; an empty text means that no part was made.
        const char* written;
    };
    // Days and numbers treat blanks differently. The day " 3" is unknown and becomes 0, as does
    // "7", while MessageOlderThan skips the leading blank and stops at the first other character,
    // so " 45 days" gives 45. A value of -1 is held at 0 and does not wrap round.
    const Case cases[] = {
        // Unknown words read as 0, a real value: "high" comes back "private", on purpose.
        {"<MessageClass><elem>private</elem><elem>normal</elem><elem>urgent</elem><elem>high</elem></MessageClass>",
         "<MessageClass><elem>private</elem><elem>normal</elem><elem>urgent</elem><elem>private</elem>"
         "</MessageClass>"},
        {"<DaysOfWeek><elem>6</elem><elem>7</elem><elem> 3</elem></DaysOfWeek>",
         "<DaysOfWeek><elem>6</elem><elem>0</elem><elem>0</elem></DaysOfWeek>"},
        {"<MessageMedia><elem>video</elem></MessageMedia>", "<MessageMedia><elem>voice</elem></MessageMedia>"},
        {"<IfUnread><elem>archive</elem></IfUnread>", "<IfUnread><elem>mark_unread</elem></IfUnread>"},
        {"<IfUnread><elem>mark_saved</elem></IfUnread>", "<IfUnread><elem>mark_saved</elem></IfUnread>"},
        {"<MessageOlderThan><elem> 45 days</elem></MessageOlderThan>",
         "<MessageOlderThan><elem>45</elem></MessageOlderThan>"},
        {"<MessageOlderThan><elem>-1</elem></MessageOlderThan>", "<MessageOlderThan><elem>0</elem></MessageOlderThan>"},
        {"<MessageFrom></MessageFrom>", "<MessageFrom></MessageFrom>"},
        {"<Unknown><elem>1</elem></Unknown>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const auto rule = parseVmNtf(c.part);
        ASSERT_TRUE(rule);
        EXPECT_EQ(partsXml(*rule), c.written);
    }
    // The transport's words: "sms" goes out as "e-mail", "parallel" as "simultaneously".
    const auto rule = parseVmNtf("<Notify><elemTransport><Transport><elemBy><By><elem>sms</elem></By></elemBy>"
                                 "<elemCallMethod><CallMethod><elem>parallel</elem></CallMethod></elemCallMethod>"
                                 "</Transport></elemTransport></Notify>");
    ASSERT_TRUE(rule);
    const std::string written = partsXml(*rule);
    // Only fragments are searched, because the written transport also contains the defaults of the
    // fields not given here.
    EXPECT_NE(written.find("<By><elem>e-mail</elem></By>"), std::string::npos);
    EXPECT_NE(written.find("<CallMethod><elem>simultaneously</elem></CallMethod>"), std::string::npos);
    // Numbers the server never sends are written as each table's default word.
    EXPECT_EQ(VmNtfMake::MessageClass({eMsgClass(9)})->toXml(), "<MessageClass><elem>normal</elem></MessageClass>");
    EXPECT_EQ(VmNtfMake::MessageMedia(eMsgMedia(-4))->toXml(), "<MessageMedia><elem>voice</elem></MessageMedia>");
    // Days have no table of words for writing: the number itself goes out, even when it lies
    // outside the week.
    EXPECT_EQ(VmNtfMake::DaysOfWeek({eWeekDays(-4)})->toXml(), "<DaysOfWeek><elem>-4</elem></DaysOfWeek>");
}

// Shows that reading brings a part into one fixed form: positions left out are filled with
// defaults, surplus ones are dropped and fields come out in a set order.
TEST(VmNotificationRule, MissingPositionsHaveDefaults)
{
    struct Case
    {
        const char* part;
        const char* written;
    };
    // WhenTimeOfDay takes its two values by position, so a third is ignored and a missing one is
    // written as an empty "elem". The period stops at 65535, so 70000 does not wrap to 4464. Text
    // standing directly in "StartFrom" or "ToAttach", without an inner "elem", is accepted as
    // well. An empty "Transport" still counts as one with default fields, so of the three wrappers
    // in the "Notify" case one transport remains. In the last case attempts are first 2 and then
    // -1: the later one wins and is held at 0.
    const Case cases[] = {
        {"<WhenTimeOfDay><elem>1</elem><elem>2</elem><elem>3</elem></WhenTimeOfDay>",
         "<WhenTimeOfDay><elem>1</elem><elem>2</elem></WhenTimeOfDay>"},
        {"<WhenTimeOfDay><elem>1</elem></WhenTimeOfDay>", "<WhenTimeOfDay><elem>1</elem><elem></elem></WhenTimeOfDay>"},
        {"<WhenTimeOfDay/>", "<WhenTimeOfDay><elem></elem><elem></elem></WhenTimeOfDay>"},
        {"<NotifInterval/>",
         "<NotifInterval><elemPeriod><Period><elem>0</elem></Period></elemPeriod><elemStartFrom><StartFrom><elem>"
         "</elem></StartFrom></elemStartFrom></NotifInterval>"},
        {"<NotifInterval><elemPeriod><Period><elem>70000</elem></Period></elemPeriod></NotifInterval>",
         "<NotifInterval><elemPeriod><Period><elem>65535</elem></Period></elemPeriod><elemStartFrom><StartFrom><elem>"
         "</elem></StartFrom></elemStartFrom></NotifInterval>"},
        {"<NotifInterval><elemPeriod/><elemStartFrom><StartFrom>09:00</StartFrom></elemStartFrom></NotifInterval>",
         "<NotifInterval><elemPeriod><Period><elem>0</elem></Period></elemPeriod><elemStartFrom><StartFrom><elem>"
         "09:00</elem></StartFrom></elemStartFrom></NotifInterval>"},
        // Wrappers around other elements, or around nothing, are skipped.
        {"<Notify><elemTransport><Other/></elemTransport><elemTransport/>text<elemTransport><Transport/>"
         "</elemTransport></Notify>",
         "<Notify><elemTransport><Transport><elemBy><By><elem>e-mail</elem></By></elemBy><elemDestination>"
         "<Destination></Destination></elemDestination><elemCallMethod><CallMethod><elem>simultaneously</elem>"
         "</CallMethod></elemCallMethod><elemToAttach><ToAttach><elem>false</elem></ToAttach></elemToAttach>"
         "<elemAttempts><Attempts><elem>0</elem></Attempts></elemAttempts><elemPause><Pause><elem>0</elem></Pause>"
         "</elemPause></Transport></elemTransport></Notify>"},
        // Fields in any order, a later one wins; stream numbers saturate.
        {"<Transport><elemPause><Pause><elem>99999</elem></Pause></elemPause><elemX/><elemBy><By><elem>call</elem>"
         "</By></elemBy><elemAttempts><Attempts><elem>2</elem></Attempts></elemAttempts><elemAttempts><Attempts>"
         "<elem>-1</elem></Attempts></elemAttempts><elemToAttach><ToAttach>true</ToAttach></elemToAttach>"
         "</Transport>",
         "<Transport><elemBy><By><elem>call</elem></By></elemBy><elemDestination><Destination></Destination>"
         "</elemDestination><elemCallMethod><CallMethod><elem>simultaneously</elem></CallMethod></elemCallMethod>"
         "<elemToAttach><ToAttach><elem>true</elem></ToAttach></elemToAttach><elemAttempts><Attempts><elem>0</elem>"
         "</Attempts></elemAttempts><elemPause><Pause><elem>65535</elem></Pause></elemPause></Transport>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const auto rule = parseVmNtf(c.part);
        // Holds for each case, since parseVmNtf always supplies the "VmNtfRule" that makes a rule.
        ASSERT_TRUE(rule);
        EXPECT_EQ(partsXml(*rule), c.written);
    }
}

TEST(VmNotificationRule, RuleNumberIsAStreamNumber)
{
    // The number is 16 bits wide and is clamped at both ends: 70000 gives 65535 and -1 gives 0.
    // Leading blanks are skipped and trailing letters end the number, so " 12x" gives 12; without
    // digits it is 0.
    const std::pair<const char*, uint16_t> cases[] = {
        {"7", 7}, {"", 0}, {"abc", 0}, {" 12x", 12}, {"65535", 65535}, {"70000", 65535}, {"-1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const auto rule =
            parseAdded(std::string("<VmNtfAdded><VmNtfRule><number>") + c.first + "</number></VmNtfRule></VmNtfAdded>");
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->number, c.second);
        // Never written back: the server keeps number, ruleId and name.
        EXPECT_EQ(rule->toXml(), "<VmNtf><Enabled><elem>false</elem></Enabled></VmNtf>");
    }
}

// A true result from parse says nothing about the content, so users of these events must test the
// rule pointer, or for a deletion the id, themselves.
TEST(VmNotificationRule, AlwaysDeliveredRuleNullWhenAbsent)
{
    // Covers unreadable text, a missing "VmNtfRule", a "VmNtf" without that wrapper, a namespace
    // and the other event's root. None of them is reported as a failure.
    const char* const withoutRule[] = {
        "",
        "no xml",
        "<VmNtfAdded",
        "<VmNtfAdded/>",
        "<VmNtfAdded><VmNtf/></VmNtfAdded>",
        "<VmNtfAdded xmlns=\"urn:x\"><VmNtfRule><ruleId>1</ruleId></VmNtfRule></VmNtfAdded>",
        "<VmNtfUpdated><VmNtfRule><ruleId>1</ruleId></VmNtfRule></VmNtfUpdated>",
    };
    for (const char* text : withoutRule) {
        SCOPED_TRACE(text);
        VmNtfAddedEvent event;
        EXPECT_TRUE(event.parse(text));
        EXPECT_FALSE(event.params().rule);
    }
    VmNtfUpdatedEvent updated;
    // The mirror image of the last case above: the updated event does not accept the added event's
    // root.
    EXPECT_TRUE(updated.parse("<VmNtfAdded><VmNtfRule><ruleId>1</ruleId></VmNtfRule></VmNtfAdded>"));
    EXPECT_FALSE(updated.params().rule);

    // A rule without "VmNtf": no parts, not enabled.
    const auto bare = parseAdded("<VmNtfAdded><VmNtfRule><ruleId>9</ruleId><name>n</name></VmNtfRule></VmNtfAdded>");
    // The "VmNtfRule" element alone decides whether there is a rule; a missing "VmNtf" within it
    // only leaves the defaults.
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->ruleId, "9");
    EXPECT_FALSE(bare->enabled);
    EXPECT_TRUE(bare->parts.empty());

    const std::string deleted = fixtureFile("events/VmNtfDeleted.xml");
    // Each pair holds the document and the expected id. Without an id, and for text that is no
    // XML, the id stays empty.
    const std::pair<std::string, std::string> deletions[] = {
        {deleted, "5"}, {compactXml(deleted), "5"}, {"<VmNtfDeleted/>", ""}, {"not xml", ""}};
    for (const auto& d : deletions) {
        SCOPED_TRACE(d.first);
        VmNtfDeletedEvent event;
        EXPECT_TRUE(event.parse(d.first));
        EXPECT_EQ(event.params().ruleId, d.second);
    }
}

TEST(VmNotificationRule, WrittenRuleReadsBackEqualWhateverItsTexts)
{
    // Holds the characters that mean something in XML, the sequence "]]>" that may not stand raw
    // in character data, and a four-byte character.
    const std::string nasty = "a&b<c>d\"e'f]]>g \xF0\x90\x8D\x88";
    // The numbers 65535 and 4294967295 are the largest that are kept, so they must come back
    // without being clamped or wrapped. The nasty text goes into a list, both kinds of time text
    // and a destination, so each of these writers has to escape it.
    const RuleDataPtr made = VmNtfMake::VmNtf(
        "not written", 3, true, "not written",
        {VmNtfMake::MessageFrom({nasty, "201"}), VmNtfMake::WhenTimeOfDay(nasty, "x"),
         VmNtfMake::NotifInterval(65535, nasty),
         VmNtfMake::Notify({VmNtfMake::Transport(NtfTransportCall, {nasty, ""}, NtfCallSequentially, true, 4, 9)}),
         VmNtfMake::Transport(NtfTransportEmail, {"m@example.com"}, NtfCallSimultaneously, false, 0, 65535),
         VmNtfMake::MessageOlderThan(4294967295u), VmNtfMake::DaysOfWeek({eWeekDays(3)}),
         VmNtfMake::IfUnread(NtfUnreadSave), VmNtfMake::MessageMedia(MsgMediaFax),
         VmNtfMake::MessageClass({MsgClassPrivate, MsgClassUrgent})});
    const std::string written = made->toXml();
    EXPECT_TRUE(wellFormed(written)) << written;
    // The text contains "&" and "<", so finding it unchanged would mean that one of the fields was
    // written without escaping.
    EXPECT_EQ(written.find(nasty), std::string::npos);

    // The written text starts at "VmNtf", so the two outer elements have to be put around it
    // before an event can read it.
    const auto back = parseAdded("<VmNtfAdded><VmNtfRule>" + written + "</VmNtfRule></VmNtfAdded>");
    ASSERT_TRUE(back);
    // One comparison covers all ten parts. It could still hold if reading and writing erred in the
    // same way, so single fields are compared with the original texts below.
    EXPECT_EQ(back->toXml(), written);
    EXPECT_TRUE(back->enabled);
    // Empty although the rule was built with an id: the id is not part of the written text.
    EXPECT_EQ(back->ruleId, "");
    ASSERT_EQ(back->parts.size(), 10u);
    EXPECT_EQ(as<RuleCollection<std::string>>(back->parts[0])->values, (std::vector<std::string>{nasty, "201"}));
    EXPECT_EQ(as<VmNtfMsgTimeOfDay>(back->parts[1])->from, nasty);
    EXPECT_EQ(as<VmNtfInterval>(back->parts[2])->startFrom, nasty);
    // The transport sits one level deeper, inside the "Notify" collection. With at(0) an empty
    // collection throws and fails the test instead of reading past the end.
    const auto transport = as<VmNtfTransport>(as<RuleCollection<RuleDataPtr>>(back->parts[3])->values.at(0));
    ASSERT_TRUE(transport);
    // The empty destination keeps its place in the list; it is not dropped as an unnamed log group
    // would be.
    EXPECT_EQ(transport->destinations, (std::vector<std::string>{nasty, ""}));
    // A Transport straight under "VmNtf" reads as one inside "Notify".
    const auto direct = as<VmNtfTransport>(back->parts[4]);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->destinations, std::vector<std::string>{"m@example.com"});
    // The largest pause comes back unchanged, so clamping starts only above 65535.
    EXPECT_EQ(direct->pause, 65535);
}
