#pragma once

#include "protocol/events/RuleDataInfo.h"

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The call-handling rule the server sends in "ChrChanged": triggers (when it
// applies), conditions and one action. Read from the "chrInfo" element by
// readChr, written back by toXml.

// "Triggers", "Conditions" or "Actions": its items in document order.
class ChrPart : public RuleDataInfo
{
public:
    ChrPart(std::string name, RuleDataList partItems)
        : RuleDataInfo(std::move(name))
        , items(std::move(partItems))
    {}
    std::string toXml() const override;

    RuleDataList items;
};
using ChrPartPtr = boost::shared_ptr<ChrPart>;

// "Presence" (presence codes) or "WeekDays" (day numbers as sent).
class ChrNumberList : public RuleDataInfo
{
public:
    ChrNumberList(std::string name, std::vector<int32_t> numbers)
        : RuleDataInfo(std::move(name))
        , values(std::move(numbers))
    {}
    std::string toXml() const override;

    std::vector<int32_t> values;
};

class ChrPresence : public ChrNumberList
{
public:
    explicit ChrPresence(std::vector<int32_t> numbers)
        : ChrNumberList("Presence", std::move(numbers))
    {}
};

class ChrDaysOfWeek : public ChrNumberList
{
public:
    explicit ChrDaysOfWeek(std::vector<int32_t> numbers)
        : ChrNumberList("WeekDays", std::move(numbers))
    {}
};

struct ChrCallFromItem
{
    // 1 "Internal", 2 "External", 0 any other text.
    int32_t kind = 0;
    // The text as read, for every kind.
    std::string text;

    bool operator==(const ChrCallFromItem& other) const { return kind == other.kind && text == other.text; }
};

class ChrCallFrom : public RuleDataInfo
{
public:
    explicit ChrCallFrom(std::vector<ChrCallFromItem> fromItems)
        : RuleDataInfo("CallFrom")
        , items(std::move(fromItems))
    {}
    std::string toXml() const override;

    std::vector<ChrCallFromItem> items;
};

class ChrDateRange : public RuleDataInfo
{
public:
    ChrDateRange(std::string fromText, std::string toText)
        : RuleDataInfo("DateRange")
        , from(std::move(fromText))
        , to(std::move(toText))
    {}
    std::string toXml() const override;

    std::string from;
    std::string to;
};

class ChrTimeOfDay : public RuleDataInfo
{
public:
    using Frame = std::pair<std::string, std::string>; // {from, to}
    explicit ChrTimeOfDay(std::vector<Frame> timeFrames)
        : RuleDataInfo("TimeFrame")
        , frames(std::move(timeFrames))
    {}
    std::string toXml() const override;

    std::vector<Frame> frames;
};

class ChrForwardToVm : public RuleDataInfo
{
public:
    ChrForwardToVm(int32_t vmCode, bool suffix)
        : RuleDataInfo("ForwardToVM")
        , code(vmCode)
        , pSuffix(suffix)
    {}
    std::string toXml() const override;

    // 1..6 for "-2", "0", "1", "2", "3", "4"; 0 for any other text.
    int32_t code = 0;
    // The text had a "." suffix; it is always written back as ".p".
    bool pSuffix = false;
};

class Chr : public RuleDataInfo
{
public:
    Chr(std::string id, bool isEnabled, int16_t ruleNumber, std::string ruleName, bool showCid, ChrPartPtr triggerPart,
        ChrPartPtr conditionPart, ChrPartPtr actionPart);
    // Not the "chrInfo" layout readChr reads: no ruleId, and the parts go
    // in a "Chr" element after the scalars.
    std::string toXml() const override;

    std::string ruleId;
    bool enabled = false;
    int16_t number = 0;
    std::string name;
    bool displayCid = false;
    ChrPartPtr triggers;
    ChrPartPtr conditions;
    ChrPartPtr actions;
};
using ChrPtr = boost::shared_ptr<Chr>;

// The makers: each object gets its element name here and nowhere else.
namespace ChrMake {

RuleDataPtr Busy();
RuleDataPtr NoAnswer(uint32_t seconds);
RuleDataPtr AnyCall();
RuleDataPtr Presence(std::vector<int32_t> values);
RuleDataPtr CallFrom(std::vector<ChrCallFromItem> items);
RuleDataPtr DateRange(std::string from, std::string to);
RuleDataPtr TimeFrame(std::vector<ChrTimeOfDay::Frame> frames);
RuleDataPtr WeekDays(std::vector<int32_t> values);
RuleDataPtr Holidays();
RuleDataPtr Location(uint32_t location);
RuleDataPtr ForwardTo(std::string destination);
RuleDataPtr ForwardToVM(int32_t code, bool pSuffix);
RuleDataPtr Reject();
ChrPartPtr Triggers(RuleDataList items);
ChrPartPtr Conditions(RuleDataList items);
ChrPartPtr Actions(RuleDataList items);
RuleDataPtr Chr(std::string ruleId, bool enabled, int16_t number, std::string name, bool displayCid,
                ChrPartPtr triggers, ChrPartPtr conditions, ChrPartPtr actions);

} // namespace ChrMake

// The readers; a null or missing node reads as empty, never fails.
RuleDataPtr readChr(const xmlNode* chrInfo);
ChrPartPtr readTriggers(const xmlNode* triggers);
ChrPartPtr readConditions(const xmlNode* conditions);
ChrPartPtr readActions(const xmlNode* actions);
RuleDataPtr readForwardTo(const xmlNode* element);
RuleDataPtr readForwardToVm(const xmlNode* element);
