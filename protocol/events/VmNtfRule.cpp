/*
 * Converts voicemail-notification rules between XML and a tree of shared rule parts. The read
 * functions walk the libxml nodes, turn words into enum values through the tables and build the
 * parts with the VmNtfMake factories, which other code can call to compose a rule by hand. The
 * toXml() methods go the other way, each part writing its own element and a rule joining its
 * parts. Element names and nesting are therefore spelled out on both sides, and a change to one
 * needs the same change to the other.
 */
#include "protocol/events/VmNtfRule.h"

#include "protocol/events/WordTable.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"

#include <boost/make_shared.hpp>

namespace {

// The numbers in these tables are cast straight to the enums, so they must stay equal to the
// enumerators' values. Each table needs its 0 entry as well, because 0 is what the readers fall
// back to.
constexpr WordTable::Word kMsgClassWords[] = {{"private", 0}, {"normal", 1}, {"urgent", 2}};
constexpr WordTable::Word kMsgMediaWords[] = {{"voice", 0}, {"fax", 1}};
constexpr WordTable::Word kWeekDayWords[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}};
constexpr WordTable::Word kNtfUnreadWords[] = {{"mark_unread", 0}, {"mark_saved", 1}, {"delete", 2}};
constexpr WordTable::Word kNtfTransportWords[] = {{"e-mail", 0}, {"call", 1}};
constexpr WordTable::Word kNtfCallMethodWords[] = {{"simultaneously", 0}, {"sequentially", 1}};

bool is(const xmlNode* node, const char* name)
{
    return RuleNodes::elementName(node) == name;
}

// One text for each item, in document order; duplicates and empty texts are kept.
std::vector<std::string> childTexts(const xmlNode* parent)
{
    std::vector<std::string> texts;
    for (const xmlNode* item = RuleNodes::first(parent); item; item = RuleNodes::next(item)) {
        texts.push_back(RuleNodes::text(item));
    }
    return texts;
}

// Gives as many values as there are items: a word that fromText does not know becomes its fallback
// value instead of being dropped.
template <typename Enum> std::vector<Enum> childWords(const xmlNode* parent, Enum (*fromText)(const std::string&))
{
    std::vector<Enum> values;
    for (const std::string& text : childTexts(parent)) {
        values.push_back(fromText(text));
    }
    return values;
}

// The text goes in without escaping, which suits the fixed words passed here; free text needs
// escapeXml() first, as the toXml() methods below do.
std::string valueElement(const char* name, const std::string& text)
{
    return wrapElement(name, wrapElement("elem", text));
}

// A field of a transport or an interval in its "elem" + name wrapper.
std::string wrappedField(const std::string& name, const std::string& inner)
{
    // For the name "Period" the outer element is "elemPeriod" and the inner one "Period".
    return wrapElement("elem" + name, wrapElement(name, inner));
}

} // namespace

// An unknown or empty text reads as 0, the number of "private", while the writer falls back to
// "normal". The other readers below use the same fallback of 0.
eMsgClass msgClassFromText(const std::string& text)
{
    return static_cast<eMsgClass>(WordTable::lookupOr(kMsgClassWords, text, 0));
}
eMsgMedia msgMediaFromText(const std::string& text)
{
    return static_cast<eMsgMedia>(WordTable::lookupOr(kMsgMediaWords, text, 0));
}
// Takes the single digits "0" to "6"; a text such as "7" or a day's name reads as 0.
eWeekDays weekDayFromText(const std::string& text)
{
    return static_cast<eWeekDays>(WordTable::lookupOr(kWeekDayWords, text, 0));
}
eNtfUnread ntfUnreadFromText(const std::string& text)
{
    return static_cast<eNtfUnread>(WordTable::lookupOr(kNtfUnreadWords, text, 0));
}
eNtfTransport ntfTransportFromText(const std::string& text)
{
    return static_cast<eNtfTransport>(WordTable::lookupOr(kNtfTransportWords, text, 0));
}
eNtfCallMethod ntfCallMethodFromText(const std::string& text)
{
    return static_cast<eNtfCallMethod>(WordTable::lookupOr(kNtfCallMethodWords, text, 0));
}

// Not the readers' mirror: each writes its default word for any number it
// does not name (the class's default is "normal", not "private").
std::string ruleValueText(eMsgClass value)
{
    return value == MsgClassPrivate ? "private" : value == MsgClassUrgent ? "urgent" : "normal";
}
std::string ruleValueText(eMsgMedia value)
{
    return value == MsgMediaFax ? "fax" : "voice";
}
std::string ruleValueText(eWeekDays value)
{
    // Days are written as their number, whatever it is, with no default word. For 0 to 6 that is
    // the text weekDayFromText() reads back.
    return intToText(value);
}
std::string ruleValueText(eNtfUnread value)
{
    return value == NtfUnreadSave ? "mark_saved" : value == NtfUnreadDelete ? "delete" : "mark_unread";
}
std::string ruleValueText(eNtfTransport value)
{
    return value == NtfTransportCall ? "call" : "e-mail";
}
std::string ruleValueText(eNtfCallMethod value)
{
    return value == NtfCallSequentially ? "sequentially" : "simultaneously";
}

// Writes the "VmNtf" element only. The rule's id, number and name are not in it; readVmNtfRule()
// takes those from the element around it.
std::string VmNtfRule::toXml() const
{
    std::string inner = valueElement("Enabled", enabled ? "true" : "false");
    for (const RuleDataPtr& part : parts) {
        // Null parts are allowed in the list and leave no trace in the output.
        if (part) {
            inner += part->toXml();
        }
    }
    return wrapElement("VmNtf", inner);
}

// The period has to come before the start, because readNotifInterval() tells the two apart by
// position. The start is free text and is escaped; the period is digits.
std::string VmNtfInterval::toXml() const
{
    return wrapElement("NotifInterval", wrappedField("Period", wrapElement("elem", ushortToText(period))) +
                                            wrappedField("StartFrom", wrapElement("elem", escapeXml(startFrom))));
}

// Both items have the same element name, so their order alone says which is the start and which
// the end.
std::string VmNtfMsgTimeOfDay::toXml() const
{
    return wrapElement("WhenTimeOfDay", wrapElement("elem", escapeXml(from)) + wrapElement("elem", escapeXml(to)));
}

// All fields are written, including those at their defaults. Their order is free as far as
// readTransport() goes, since it looks at the name inside each wrapper.
std::string VmNtfTransport::toXml() const
{
    std::string destinationItems;
    for (const std::string& destination : destinations) {
        // Each destination gets an item of its own inside one "Destination" element, so
        // childTexts() can read the list back in the same order.
        destinationItems += wrapElement("elem", escapeXml(destination));
    }
    std::string inner = wrappedField("By", wrapElement("elem", ruleValueText(by)));
    inner += wrappedField("Destination", destinationItems);
    inner += wrappedField("CallMethod", wrapElement("elem", ruleValueText(callMethod)));
    inner += wrappedField("ToAttach", wrapElement("elem", toAttach ? "true" : "false"));
    inner += wrappedField("Attempts", wrapElement("elem", ushortToText(attempts)));
    inner += wrappedField("Pause", wrapElement("elem", ushortToText(pause)));
    return wrapElement("Transport", inner);
}

namespace VmNtfMake {

// The names passed to the parts here and below are the same strings that readVmNtfRule() looks
// for, so renaming one means changing both. The lists are taken by value and moved on, which
// spares a copy when the caller hands over a temporary.
RuleDataPtr MessageClass(std::vector<eMsgClass> values)
{
    return boost::make_shared<RuleCollection<eMsgClass>>("MessageClass", std::move(values));
}
RuleDataPtr MessageMedia(eMsgMedia media)
{
    return boost::make_shared<RuleSingleValue<eMsgMedia>>("MessageMedia", media);
}
RuleDataPtr MessageFrom(std::vector<std::string> values)
{
    return boost::make_shared<RuleCollection<std::string>>("MessageFrom", std::move(values));
}
RuleDataPtr MessageOlderThan(uint32_t olderThan)
{
    return boost::make_shared<RuleSingleValue<uint32_t>>("MessageOlderThan", olderThan);
}
RuleDataPtr WhenTimeOfDay(std::string from, std::string to)
{
    return boost::make_shared<VmNtfMsgTimeOfDay>(std::move(from), std::move(to));
}
RuleDataPtr DaysOfWeek(std::vector<eWeekDays> values)
{
    return boost::make_shared<RuleCollection<eWeekDays>>("DaysOfWeek", std::move(values));
}
RuleDataPtr IfUnread(eNtfUnread ifUnread)
{
    return boost::make_shared<RuleSingleValue<eNtfUnread>>("IfUnread", ifUnread);
}
RuleDataPtr NotifInterval(uint16_t period, std::string startFrom)
{
    return boost::make_shared<VmNtfInterval>(period, std::move(startFrom));
}
// The list is meant for parts made by Transport(), as readNotify() fills it, but its type accepts
// any rule part.
RuleDataPtr Notify(RuleDataList transports)
{
    return boost::make_shared<RuleCollection<RuleDataPtr>>("Notify", std::move(transports));
}
RuleDataPtr Transport(eNtfTransport by, std::vector<std::string> destinations, eNtfCallMethod callMethod, bool toAttach,
                      uint16_t attempts, uint16_t pause)
{
    return boost::make_shared<VmNtfTransport>(by, std::move(destinations), callMethod, toAttach, attempts, pause);
}
// The parts are shared pointers, so a part that the caller also keeps is the same object as the
// one in the rule.
RuleDataPtr VmNtf(std::string ruleId, uint16_t number, bool enabled, std::string name, RuleDataList parts)
{
    return boost::make_shared<VmNtfRule>(std::move(ruleId), number, enabled, std::move(name), std::move(parts));
}

} // namespace VmNtfMake

// Takes the element around "VmNtf", not "VmNtf" itself. Parts are collected in document order, and
// a repeated part is added again, whereas a repeated "Enabled" replaces the earlier one. Unknown
// elements are skipped. Without a "VmNtf" child the result is still a rule, disabled and without
// parts.
RuleDataPtr readVmNtfRule(const xmlNode* vmNtfRule)
{
    using RuleNodes::childText;
    bool enabled = false;
    RuleDataList parts;
    const xmlNode* vmNtf = RuleNodes::child(vmNtfRule, "VmNtf");
    for (const xmlNode* c = vmNtf ? vmNtf->children : nullptr; c; c = c->next) {
        if (is(c, "Enabled")) {
            // Anything but the exact word "true" leaves the rule disabled, "True" and "1"
            // included.
            enabled = RuleNodes::valueText(c) == "true";
        } else if (is(c, "MessageClass")) {
            // Lists such as this one are read item by item, while single values go through
            // valueText().
            parts.push_back(VmNtfMake::MessageClass(childWords(c, msgClassFromText)));
        } else if (is(c, "MessageMedia")) {
            parts.push_back(VmNtfMake::MessageMedia(msgMediaFromText(RuleNodes::valueText(c))));
        } else if (is(c, "MessageFrom")) {
            parts.push_back(VmNtfMake::MessageFrom(childTexts(c)));
        } else if (is(c, "MessageOlderThan")) {
            parts.push_back(VmNtfMake::MessageOlderThan(parseStreamUnsigned<uint32_t>(RuleNodes::valueText(c))));
        } else if (is(c, "WhenTimeOfDay")) {
            // The first two positions; a missing one is "".
            const xmlNode* from = RuleNodes::first(c);
            parts.push_back(VmNtfMake::WhenTimeOfDay(RuleNodes::text(from), RuleNodes::text(RuleNodes::next(from))));
        } else if (is(c, "DaysOfWeek")) {
            parts.push_back(VmNtfMake::DaysOfWeek(childWords(c, weekDayFromText)));
        } else if (is(c, "IfUnread")) {
            parts.push_back(VmNtfMake::IfUnread(ntfUnreadFromText(RuleNodes::valueText(c))));
        } else if (is(c, "NotifInterval")) {
            parts.push_back(readNotifInterval(c));
        } else if (is(c, "Notify")) {
            parts.push_back(readNotify(c));
        } else if (is(c, "Transport")) {
            // Read as inside "Notify", so it reads back what the writer writes.
            parts.push_back(readTransport(RuleNodes::first(c)));
        }
    }
    // These three are children of the outer element, beside "VmNtf", which is why the loop above
    // does not meet them.
    return VmNtfMake::VmNtf(childText(vmNtfRule, "ruleId"),
                            parseStreamUnsigned<uint16_t>(childText(vmNtfRule, "number")), enabled,
                            childText(vmNtfRule, "name"), std::move(parts));
}

// The wrappers' names are not checked. If the two were swapped, the start text would be parsed as
// the period and the period kept as the start.
RuleDataPtr readNotifInterval(const xmlNode* interval)
{
    // By position: the "Period" wrapper, then the "StartFrom" one.
    const xmlNode* periodWrapper = RuleNodes::first(interval);
    const xmlNode* startWrapper = RuleNodes::next(periodWrapper);
    return VmNtfMake::NotifInterval(parseStreamUnsigned<uint16_t>(RuleNodes::valueText(periodWrapper)),
                                    RuleNodes::valueText(startWrapper));
}

// Goes down two levels: each child of "Notify" is a wrapper whose name does not matter, and the
// transport is the first element in it. A wrapper that starts with something else is skipped, and
// with no transports at all the part is still made, with an empty list.
RuleDataPtr readNotify(const xmlNode* notify)
{
    RuleDataList transports;
    for (const xmlNode* wrapper = RuleNodes::first(notify); wrapper; wrapper = RuleNodes::next(wrapper)) {
        const xmlNode* transport = RuleNodes::first(wrapper);
        if (is(transport, "Transport")) {
            // Passes the first field wrapper inside "Transport", which is where readTransport()
            // starts.
            transports.push_back(readTransport(RuleNodes::first(transport)));
        }
    }
    return VmNtfMake::Notify(std::move(transports));
}

// Expects the first field wrapper, not the "Transport" element, and walks on through its siblings.
// A null start skips the loop and gives a transport by e-mail with no destinations, no attachment
// and zero attempts and pause.
RuleDataPtr readTransport(const xmlNode* firstWrapper)
{
    eNtfTransport by = NtfTransportEmail;
    std::vector<std::string> destinations;
    eNtfCallMethod callMethod = NtfCallSimultaneously;
    bool toAttach = false;
    uint16_t attempts = 0;
    uint16_t pause = 0;
    // Any order; a later field replaces an earlier one.
    for (const xmlNode* wrapper = firstWrapper; wrapper; wrapper = RuleNodes::next(wrapper)) {
        // The field inside decides, not the wrapper: for "elemPause" around "Pause" only the inner
        // name is compared.
        const xmlNode* field = RuleNodes::first(wrapper);
        if (is(field, "By")) {
            by = ntfTransportFromText(RuleNodes::valueText(field));
        } else if (is(field, "Destination")) {
            // Assigns the whole list, so a second "Destination" field discards the first one's
            // entries instead of adding to them.
            destinations = childTexts(field);
        } else if (is(field, "CallMethod")) {
            callMethod = ntfCallMethodFromText(RuleNodes::valueText(field));
        } else if (is(field, "ToAttach")) {
            toAttach = RuleNodes::valueText(field) == "true";
        } else if (is(field, "Attempts")) {
            attempts = parseStreamUnsigned<uint16_t>(RuleNodes::valueText(field));
        } else if (is(field, "Pause")) {
            pause = parseStreamUnsigned<uint16_t>(RuleNodes::valueText(field));
        }
    }
    return VmNtfMake::Transport(by, std::move(destinations), callMethod, toAttach, attempts, pause);
}
