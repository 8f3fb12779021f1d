/*
 * Turns the nodes of a call-handling rule into a tree of rule objects and writes such a tree back
 * as XML text. readChr takes the scalar fields and passes the three part elements to readTriggers,
 * readConditions and readActions, which build their items through the ChrMake functions. On the
 * way back the rule asks its parts for their XML, and each part asks its items. Free text is
 * escaped where it is wrapped, while the result of a toXml call is already markup and is joined
 * unchanged. Elements with unknown names are dropped on reading, so they do not come back on
 * writing.
 */
#include "protocol/events/CallHandlingRule.h"

#include "protocol/events/FindMeRule.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"

#include <boost/make_shared.hpp>

#include <cstring>

namespace {

// The voicemail box codes, numbered from 1 in table order.
const char* const kForwardToVmTexts[] = {"-2", "0", "1", "2", "3", "4"};

// Needs an exact match, so a suffix must be cut off first. The result is the index plus one: "0"
// at index 1 gives 2, and "4" gives 6. That keeps 0 free for text that is not in the table.
int32_t forwardToVmCode(const std::string& text)
{
    for (size_t i = 0; i < sizeof kForwardToVmTexts / sizeof kForwardToVmTexts[0]; ++i) {
        if (text == kForwardToVmTexts[i]) {
            return static_cast<int32_t>(i + 1);
        }
    }
    return 0;
}

// Reverses forwardToVmCode: code 2 reads index 1, which is "0". Unknown text does not survive a
// round trip: "7" is read as code 0 and written as "-3".
std::string forwardToVmText(int32_t code)
{
    // The 6 is the length of the table and must change with it, or a new last entry would be read
    // but never written.
    if (code >= 1 && code <= 6) {
        return kForwardToVmTexts[code - 1];
    }
    // No code for "-1" or anything unknown: the server's own "none" value.
    return "-3";
}

std::string flagText(bool flag)
{
    return flag ? "true" : "false";
}

// The type is checked because libxml2 also puts text and comment nodes among the children, such as
// the line breaks of indented XML.
bool is(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The names of the items are not checked here; order and duplicates are kept.
std::vector<int32_t> numbersOfChildren(const xmlNode* parent)
{
    std::vector<int32_t> values;
    for (const xmlNode* item = RuleNodes::first(parent); item; item = RuleNodes::next(item)) {
        values.push_back(parseIntAtoi(RuleNodes::text(item)));
    }
    return values;
}

// For elements whose presence alone is the information, so the object holds no value.
RuleDataPtr flag(const char* name)
{
    return boost::make_shared<RuleDataInfo>(name);
}

RuleDataPtr unsignedValue(const char* name, uint32_t value)
{
    return boost::make_shared<RuleSingleValue<uint32_t>>(name, value);
}

} // namespace

// Null items are skipped. A part without items still writes its own element.
std::string ChrPart::toXml() const
{
    std::string inner;
    for (const RuleDataPtr& item : items) {
        if (item) {
            inner += item->toXml();
        }
    }
    return wrapElement(elementName(), inner);
}

std::string ChrNumberList::toXml() const
{
    std::string inner;
    for (int32_t value : values) {
        inner += wrapElement("elem", intToText(value));
    }
    return wrapElement(elementName(), inner);
}

// For kinds 1 and 2 the kind decides what is written and the stored text is ignored, so changing
// only the text of such an item has no effect on the output.
std::string ChrCallFrom::toXml() const
{
    std::string inner;
    for (const ChrCallFromItem& item : items) {
        const std::string text = item.kind == 1 ? "Internal" : item.kind == 2 ? "External" : escapeXml(item.text);
        inner += wrapElement("elem", text);
    }
    return wrapElement("CallFrom", inner);
}

// Both elements are written even when empty, because only their position tells "from" and "to"
// apart.
std::string ChrDateRange::toXml() const
{
    return wrapElement("DateRange", wrapElement("elem", escapeXml(from)) + wrapElement("elem", escapeXml(to)));
}

// Frames are written as one flat list: two frames give four "elem" elements. readConditions pairs
// them by position, so leaving out an empty half would shift all later times.
std::string ChrTimeOfDay::toXml() const
{
    std::string inner;
    for (const Frame& frame : frames) {
        inner += wrapElement("elem", escapeXml(frame.first));
        inner += wrapElement("elem", escapeXml(frame.second));
    }
    return wrapElement("TimeFrame", inner);
}

// Code 3 with the suffix set gives "1.p"; code 0 with it gives "-3.p".
std::string ChrForwardToVm::toXml() const
{
    // Whatever suffix was read, ".p" is the one the server knows.
    return wrapElement("ForwardToVM", wrapElement("elem", forwardToVmText(code) + (pSuffix ? ".p" : "")));
}

// A null part is replaced by an empty one, because toXml uses all three without a check. Code that
// assigns these public members later must keep them non-null.
Chr::Chr(std::string id, bool isEnabled, int16_t ruleNumber, std::string ruleName, bool showCid, ChrPartPtr triggerPart,
         ChrPartPtr conditionPart, ChrPartPtr actionPart)
    : RuleDataInfo("Chr")
    , ruleId(std::move(id))
    , enabled(isEnabled)
    , number(ruleNumber)
    , name(std::move(ruleName))
    , displayCid(showCid)
    , triggers(triggerPart ? std::move(triggerPart) : ChrMake::Triggers({}))
    , conditions(conditionPart ? std::move(conditionPart) : ChrMake::Conditions({}))
    , actions(actionPart ? std::move(actionPart) : ChrMake::Actions({}))
{}

// The result is a run of sibling elements without a common root, so it needs an enclosing element
// to be a well-formed document. Only the name is free text and needs escaping.
std::string Chr::toXml() const
{
    std::string out = wrapElement("name", escapeXml(name));
    out += wrapElement("enabled", flagText(enabled));
    out += wrapElement("number", intToText(number));
    out += wrapElement("displayCid", flagText(displayCid));
    out += wrapElement("Chr", triggers->toXml() + conditions->toXml() + actions->toXml());
    return out;
}

namespace ChrMake {

RuleDataPtr Busy()
{
    return flag("Busy");
}
RuleDataPtr NoAnswer(uint32_t seconds)
{
    return unsignedValue("NoAnswer", seconds);
}
RuleDataPtr AnyCall()
{
    return flag("AnyCall");
}
RuleDataPtr Presence(std::vector<int32_t> values)
{
    return boost::make_shared<ChrPresence>(std::move(values));
}
RuleDataPtr CallFrom(std::vector<ChrCallFromItem> items)
{
    return boost::make_shared<ChrCallFrom>(std::move(items));
}
RuleDataPtr DateRange(std::string from, std::string to)
{
    return boost::make_shared<ChrDateRange>(std::move(from), std::move(to));
}
RuleDataPtr TimeFrame(std::vector<ChrTimeOfDay::Frame> frames)
{
    return boost::make_shared<ChrTimeOfDay>(std::move(frames));
}
RuleDataPtr WeekDays(std::vector<int32_t> values)
{
    return boost::make_shared<ChrDaysOfWeek>(std::move(values));
}
RuleDataPtr Holidays()
{
    return flag("Holidays");
}
RuleDataPtr Location(uint32_t location)
{
    return unsignedValue("Location", location);
}
RuleDataPtr ForwardTo(std::string destination)
{
    return boost::make_shared<RuleSingleValue<std::string>>("ForwardTo", std::move(destination));
}
RuleDataPtr ForwardToVM(int32_t code, bool pSuffix)
{
    return boost::make_shared<ChrForwardToVm>(code, pSuffix);
}
RuleDataPtr Reject()
{
    return flag("Reject");
}
ChrPartPtr Triggers(RuleDataList items)
{
    return boost::make_shared<ChrPart>("Triggers", std::move(items));
}
ChrPartPtr Conditions(RuleDataList items)
{
    return boost::make_shared<ChrPart>("Conditions", std::move(items));
}
ChrPartPtr Actions(RuleDataList items)
{
    return boost::make_shared<ChrPart>("Actions", std::move(items));
}
RuleDataPtr Chr(std::string ruleId, bool enabled, int16_t number, std::string name, bool displayCid,
                ChrPartPtr triggers, ChrPartPtr conditions, ChrPartPtr actions)
{
    // The leading "::" is needed: inside this namespace plain Chr names this function, not the
    // class.
    return boost::make_shared<::Chr>(std::move(ruleId), enabled, number, std::move(name), displayCid,
                                     std::move(triggers), std::move(conditions), std::move(actions));
}

} // namespace ChrMake

RuleDataPtr readChr(const xmlNode* chrInfo)
{
    using RuleNodes::childText;
    // The low 16 bits of the number, as the server means it: "65526" is -10.
    const auto number = static_cast<int16_t>(static_cast<uint16_t>(parseIntAtoi(childText(chrInfo, "number"))));
    // Both flags need the exact text "true", so a missing element reads as false. A missing part
    // element becomes an empty part.
    return ChrMake::Chr(
        childText(chrInfo, "ruleId"), childText(chrInfo, "enabled") == "true", number, childText(chrInfo, "name"),
        childText(chrInfo, "displayCid") == "true", readTriggers(RuleNodes::child(chrInfo, "Triggers")),
        readConditions(RuleNodes::child(chrInfo, "Conditions")), readActions(RuleNodes::child(chrInfo, "Actions")));
}

// Keeps each known trigger in document order, repeats included; only direct children are looked
// at.
ChrPartPtr readTriggers(const xmlNode* triggers)
{
    RuleDataList items;
    for (const xmlNode* node = triggers ? triggers->children : nullptr; node; node = node->next) {
        if (is(node, "Busy")) {
            items.push_back(ChrMake::Busy());
        } else if (is(node, "NoAnswer")) {
            // atoi stored as unsigned: "-5" is 4294967291 and is written back so.
            items.push_back(ChrMake::NoAnswer(static_cast<uint32_t>(parseIntAtoi(RuleNodes::valueText(node)))));
        } else if (is(node, "AnyCall")) {
            items.push_back(ChrMake::AnyCall());
        }
    }
    return ChrMake::Triggers(std::move(items));
}

// Like readTriggers, keeps known items in document order with repeats. List conditions take their
// values from child items, "Location" from its own value, and "Holidays" has none.
ChrPartPtr readConditions(const xmlNode* conditions)
{
    RuleDataList items;
    for (const xmlNode* node = conditions ? conditions->children : nullptr; node; node = node->next) {
        if (is(node, "Presence")) {
            items.push_back(ChrMake::Presence(numbersOfChildren(node)));
        } else if (is(node, "CallFrom")) {
            std::vector<ChrCallFromItem> from;
            for (const xmlNode* item = RuleNodes::first(node); item; item = RuleNodes::next(item)) {
                ChrCallFromItem entry;
                entry.text = RuleNodes::valueText(item);
                // The match is exact: "internal" gets kind 0 and is later written back from its
                // text.
                entry.kind = entry.text == "Internal" ? 1 : entry.text == "External" ? 2 : 0;
                from.push_back(std::move(entry));
            }
            items.push_back(ChrMake::CallFrom(std::move(from)));
        } else if (is(node, "DateRange")) {
            // A missing second position is an empty "to".
            const xmlNode* from = RuleNodes::first(node);
            items.push_back(
                ChrMake::DateRange(RuleNodes::valueText(from), RuleNodes::valueText(RuleNodes::next(from))));
        } else if (is(node, "TimeFrame")) {
            // Two positions a frame; an odd last "from" keeps an empty "to".
            std::vector<ChrTimeOfDay::Frame> frames;
            // Positions a, b, c give the frames {a, b} and {c, ""}. On the odd last one "to" is
            // null, so RuleNodes::next has to accept null and return null for the loop to end.
            for (const xmlNode* from = RuleNodes::first(node); from;) {
                const xmlNode* to = RuleNodes::next(from);
                frames.emplace_back(RuleNodes::valueText(from), RuleNodes::valueText(to));
                from = RuleNodes::next(to);
            }
            items.push_back(ChrMake::TimeFrame(std::move(frames)));
        } else if (is(node, "WeekDays")) {
            items.push_back(ChrMake::WeekDays(numbersOfChildren(node)));
        } else if (is(node, "Holidays")) {
            items.push_back(ChrMake::Holidays());
        } else if (is(node, "Location")) {
            items.push_back(ChrMake::Location(static_cast<uint32_t>(parseIntAtoi(RuleNodes::valueText(node)))));
        }
    }
    return ChrMake::Conditions(std::move(items));
}

ChrPartPtr readActions(const xmlNode* actions)
{
    // One action, by priority wherever it stands.
    RuleDataList items;
    // The order of these tests is the priority: with "Reject" first and "FindMe" after it, only
    // "FindMe" is kept, and the other is lost on writing. If none is present, the part stays
    // empty.
    if (const xmlNode* findMe = RuleNodes::child(actions, "FindMe")) {
        items.push_back(readFindMe(findMe));
    } else if (const xmlNode* forwardTo = RuleNodes::child(actions, "ForwardTo")) {
        items.push_back(readForwardTo(forwardTo));
    } else if (const xmlNode* forwardToVm = RuleNodes::child(actions, "ForwardToVM")) {
        items.push_back(readForwardToVm(forwardToVm));
    } else if (RuleNodes::child(actions, "Reject")) {
        items.push_back(ChrMake::Reject());
    }
    return ChrMake::Actions(std::move(items));
}

RuleDataPtr readForwardTo(const xmlNode* element)
{
    return ChrMake::ForwardTo(RuleNodes::valueText(element));
}

RuleDataPtr readForwardToVm(const xmlNode* element)
{
    // The text inside the first child's first child: a bare text gives "".
    std::string text = RuleNodes::valueText(RuleNodes::first(element));
    // The cut is at the first dot and must come before the lookup, since the table holds no
    // suffixed texts. "2.p" becomes "2" with the suffix set, which gives code 4; whatever follows
    // the dot is not kept.
    const size_t dot = text.find('.');
    const bool suffix = dot != std::string::npos;
    if (suffix) {
        text.erase(dot);
    }
    return ChrMake::ForwardToVM(forwardToVmCode(text), suffix);
}
