// Every rule writer that carries a text, fed every hostile text: the written
// XML parses and its reader gives the cleaned text back.
#include "protocol/events/CallHandlingRule.h"
#include "protocol/events/ChrChangedEvent.h"
#include "protocol/events/FindMeRule.h"
#include "protocol/events/VmNtfRule.h"
#include "protocol/events/VmNtfRuleEvent.h"

#include "RuleTestSupport.h"
#include "support/HostileTexts.h"
#include "support/ProtocolLogCapture.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Gives null when the item is null or of another type, so a reader that produced the wrong kind of
// item shows up as an empty result.
template <typename T> boost::shared_ptr<T> as(const RuleDataPtr& item)
{
    return boost::dynamic_pointer_cast<T>(item);
}

using Texts = std::vector<std::string>;

// The first item of the part read from its written text.
RuleDataPtr firstItem(const std::string& written, const char* partName, ChrPartPtr (*reader)(const xmlNode*))
{
    // The document owns the node passed to the reader, so it has to stay alive until the reader
    // has returned.
    RuleDocument doc(written, partName);
    const ChrPartPtr part = reader(doc.node());
    return part && !part->items.empty() ? part->items[0] : RuleDataPtr();
}

// The first part of a voicemail-notification rule read from its written part.
RuleDataPtr firstVmNtfPart(const std::string& written)
{
    // This part is read through a whole event, so the written text is first wrapped in the
    // elements that surround it in a real message.
    VmNtfAddedEvent event;
    EXPECT_TRUE(event.parse("<VmNtfAdded><VmNtfRule><VmNtf>" + written + "</VmNtf></VmNtfRule></VmNtfAdded>"));
    const auto rule = as<VmNtfRule>(event.params().rule);
    return rule && !rule->parts.empty() ? rule->parts[0] : RuleDataPtr();
}

// Pairs a writer with its reader. write puts the same text into the text fields of one element,
// and read returns those fields, or an empty list if an item on the way is missing or has the
// wrong type.
struct TextWriter
{
    const char* name;
    // The written XML of an element holding text in every text field.
    std::function<std::string(const std::string& text)> write;
    // Every text field read back from that XML.
    std::function<Texts(const std::string& written)> read;
};

const std::vector<TextWriter>& textWriters()
{
    static const std::vector<TextWriter> writers = {
        {"Chr name",
         [](const std::string& t) {
             // Triggers, conditions and actions stay empty, so the name is the only text under
             // test.
             return ChrMake::Chr("1", true, 5, t, false, ChrMake::Triggers({}), ChrMake::Conditions({}),
                                 ChrMake::Actions({}))
                 ->toXml();
         },
         [](const std::string& w) {
             ChrChangedEvent event;
             EXPECT_TRUE(event.parse("<ChrChanged><chrInfo>" + w + "</chrInfo></ChrChanged>"));
             const auto chr = as<Chr>(event.params().rule);
             return chr ? Texts{chr->name} : Texts{};
         }},
        {"CallFrom",
         [](const std::string& t) {
             return ChrMake::Conditions({ChrMake::CallFrom({{0, t}})})->toXml();
         },
         [](const std::string& w) {
             const auto from = as<ChrCallFrom>(firstItem(w, "Conditions", readConditions));
             return from && !from->items.empty() ? Texts{from->items[0].text} : Texts{};
         }},
        {"DateRange", [](const std::string& t) { return ChrMake::Conditions({ChrMake::DateRange(t, t)})->toXml(); },
         [](const std::string& w) {
             // The same text went into both ends of the range, so both must come back equal.
             const auto range = as<ChrDateRange>(firstItem(w, "Conditions", readConditions));
             return range ? Texts{range->from, range->to} : Texts{};
         }},
        {"TimeFrame",
         [](const std::string& t) {
             return ChrMake::Conditions({ChrMake::TimeFrame({{t, t}})})->toXml();
         },
         [](const std::string& w) {
             const auto time = as<ChrTimeOfDay>(firstItem(w, "Conditions", readConditions));
             return time && !time->frames.empty() ? Texts{time->frames[0].first, time->frames[0].second} : Texts{};
         }},
        {"ForwardTo", [](const std::string& t) { return ChrMake::Actions({ChrMake::ForwardTo(t)})->toXml(); },
         [](const std::string& w) {
             const auto to = as<RuleSingleValue<std::string>>(firstItem(w, "Actions", readActions));
             return to ? Texts{to->value} : Texts{};
         }},
        {"find-me Ext and Id",
         [](const std::string& t) {
             return ChrMake::To({ChrMake::Ext(t), ChrMake::Id(t)})->toXml();
         },
         [](const std::string& w) {
             RuleDocument doc(w, "To");
             const auto to = readTo(doc.node());
             Texts texts;
             for (const RuleDataPtr& contact : to->contacts) {
                 // Ext and Id contacts are both read as ChrFindExt, so one cast serves the two.
                 texts.push_back(as<ChrFindExt>(contact)->text);
             }
             return texts;
         }},
        {"MessageFrom",
         [](const std::string& t) {
             return VmNtfMake::MessageFrom({t, t})->toXml();
         },
         [](const std::string& w) {
             const auto from = as<RuleCollection<std::string>>(firstVmNtfPart(w));
             return from ? from->values : Texts{};
         }},
        {"WhenTimeOfDay", [](const std::string& t) { return VmNtfMake::WhenTimeOfDay(t, t)->toXml(); },
         [](const std::string& w) {
             const auto time = as<VmNtfMsgTimeOfDay>(firstVmNtfPart(w));
             return time ? Texts{time->from, time->to} : Texts{};
         }},
        {"NotifInterval", [](const std::string& t) { return VmNtfMake::NotifInterval(1, t)->toXml(); },
         [](const std::string& w) {
             const auto interval = as<VmNtfInterval>(firstVmNtfPart(w));
             return interval ? Texts{interval->startFrom} : Texts{};
         }},
        {"Transport Destination",
         [](const std::string& t) {
             return VmNtfMake::Notify({VmNtfMake::Transport(NtfTransportCall, {t, t}, NtfCallSequentially, true, 1, 2)})
                 ->toXml();
         },
         [](const std::string& w) {
             const auto notify = as<RuleCollection<RuleDataPtr>>(firstVmNtfPart(w));
             // The transport sits one level deeper than the other parts: first the Notify
             // collection is unwrapped, then its first entry.
             const auto transport = notify && !notify->values.empty() ? as<VmNtfTransport>(notify->values[0]) : nullptr;
             return transport ? transport->destinations : Texts{};
         }},
    };
    return writers;
}

} // namespace

// Runs each writer against each hostile text. An ASSERT that fails ends the whole test, so the
// combinations after it are not tried; the trace names the pair that failed.
TEST(RuleWriters, EveryTextParsesAndReadsBackCleaned)
{
    for (const TextWriter& writer : textWriters()) {
        for (const HostileText& hostile : hostileTexts()) {
            SCOPED_TRACE(std::string(writer.name) + ": " + hostile.text);
            const std::string written = writer.write(hostile.text);
            ASSERT_TRUE(wellFormed(written)) << written;
            const Texts back = writer.read(written);
            // Without this check an empty list would skip the loop below and pass with nothing
            // compared.
            ASSERT_FALSE(back.empty());
            for (const std::string& text : back) {
                // The comparison is with the cleaned text, which may differ from what was written.
                EXPECT_EQ(text, hostile.readBack);
            }
        }
    }
}

// Names come from the makers, but the constructors are public: a name that
// would break the document is refused, and the element is left out.
TEST(RuleWriters, ElementNamesThatAreNoXmlNamesAreRefused)
{
    // Besides a wrong first character, spaces and markup, the list holds bytes that are no valid
    // XML text: a lone lead byte, an encoded surrogate and U+FFFE. The last entry needs its
    // explicit length of 3, because a plain literal would end at the null byte and leave "a", a
    // valid name.
    const std::string refused[] = {"",
                                   "1st",
                                   "a b",
                                   "a<b",
                                   "a></a><b",
                                   "a&b",
                                   "a\"b",
                                   "\xC3",
                                   "a\xED\xA0\x80",
                                   "a\xEF\xBF\xBE",
                                   std::string("a\0b", 3)};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        // A new capture for each name, so the message found below can't come from an earlier one.
        ProtocolLogCapture log;
        const RuleSingleValue<std::string> single(name, "v");
        // A refused name is stored as empty, and an element with an empty name writes nothing at
        // all, not even its content.
        EXPECT_EQ(single.elementName(), "");
        EXPECT_EQ(single.toXml(), "");
        EXPECT_TRUE(log.sink().contains("Element name refused, not an XML name: \""));

        // Its parent still writes, without it.
        const RuleDataPtr flag = boost::make_shared<RuleDataInfo>(name);
        // Only the refused child disappears; the Busy next to it is still written.
        EXPECT_EQ(ChrMake::Triggers({flag, ChrMake::Busy()})->toXml(), "<Triggers><Busy></Busy></Triggers>");
        EXPECT_EQ(VmNtfMake::Notify({flag})->toXml(), "<Notify></Notify>");
        const auto contact = boost::make_shared<ChrFindExt>(name, ChrFindExt::Ext, 0, "201");
        const std::string to = ChrMake::To({contact})->toXml();
        // Compared with a To that has no contacts, so the test does not depend on what an empty To
        // looks like.
        EXPECT_EQ(to, ChrMake::To({})->toXml());
        // The same refusal holds for parts, number lists and the bare wrapElement function, even
        // when they have valid content.
        EXPECT_EQ(boost::make_shared<ChrPart>(name, RuleDataList{ChrMake::Busy()})->toXml(), "");
        EXPECT_EQ(boost::make_shared<ChrNumberList>(name, std::vector<int32_t>{1})->toXml(), "");
        EXPECT_EQ(wrapElement(name, "x"), "");
    }

    // Digits, hyphens and dots are fine after the first character, an underscore even as the
    // first. The last two names are valid UTF-8 letters outside ASCII.
    const std::string accepted[] = {"Busy", "_x", "x-1.y", "Zo\xC3\xAB", "\xE5\x90\x8D"};
    for (const std::string& name : accepted) {
        SCOPED_TRACE(name);
        ProtocolLogCapture log;
        const RuleSingleValue<std::string> single(name, "v");
        EXPECT_EQ(single.toXml(), "<" + name + "><elem>v</elem></" + name + ">");
        EXPECT_TRUE(wellFormed(single.toXml()));
        // An accepted name must not leave any log line, which guards against a warning for names
        // that are still written.
        EXPECT_TRUE(log.sink().messages().empty());
    }
}
