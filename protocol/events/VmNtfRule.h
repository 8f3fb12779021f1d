#pragma once

#include "protocol/events/RuleDataInfo.h"

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The voicemail-notification rule the server sends in "VmNtfAdded" and
// "VmNtfUpdated": which messages count, when, and how the user is notified.
// Read from "VmNtfRule" by readVmNtfRule; toXml writes the "VmNtf" element.

// The server's words: any other word reads as 0, which is also a real value
// ("high" reads back as "private"). The writer's tables are not the readers'
// mirror: an unknown number is written as the word given after each.
enum eMsgClass : int32_t // any other number: "normal"
{
    MsgClassPrivate = 0,
    MsgClassNormal = 1,
    MsgClassUrgent = 2,
};
enum eMsgMedia : int32_t // any other number: "voice"
{
    MsgMediaVoice = 0,
    MsgMediaFax = 1,
};
// "0".."6" exactly; written as the number.
enum eWeekDays : int32_t
{
};
enum eNtfUnread : int32_t // any other number: "mark_unread"
{
    NtfUnreadMark = 0,
    NtfUnreadSave = 1,
    NtfUnreadDelete = 2,
};
enum eNtfTransport : int32_t // any other number: "e-mail"
{
    NtfTransportEmail = 0,
    NtfTransportCall = 1,
};
enum eNtfCallMethod : int32_t // any other number: "simultaneously"
{
    NtfCallSimultaneously = 0,
    NtfCallSequentially = 1,
};

eMsgClass msgClassFromText(const std::string& text);
eMsgMedia msgMediaFromText(const std::string& text);
eWeekDays weekDayFromText(const std::string& text);
eNtfUnread ntfUnreadFromText(const std::string& text);
eNtfTransport ntfTransportFromText(const std::string& text);
eNtfCallMethod ntfCallMethodFromText(const std::string& text);

std::string ruleValueText(eMsgClass value);
std::string ruleValueText(eMsgMedia value);
std::string ruleValueText(eWeekDays value);
std::string ruleValueText(eNtfUnread value);
std::string ruleValueText(eNtfTransport value);
std::string ruleValueText(eNtfCallMethod value);

class VmNtfRule : public RuleDataInfo
{
public:
    VmNtfRule(std::string id, uint16_t ruleNumber, bool isEnabled, std::string ruleName, RuleDataList ruleParts)
        : RuleDataInfo("VmNtf")
        , ruleId(std::move(id))
        , number(ruleNumber)
        , enabled(isEnabled)
        , name(std::move(ruleName))
        , parts(std::move(ruleParts))
    {}
    // The server takes the rule back without ruleId, number and name.
    std::string toXml() const override;

    std::string ruleId;
    uint16_t number = 0;
    bool enabled = false;
    std::string name;
    RuleDataList parts;
};
using VmNtfRulePtr = boost::shared_ptr<VmNtfRule>;

class VmNtfInterval : public RuleDataInfo
{
public:
    VmNtfInterval(uint16_t periodValue, std::string start)
        : RuleDataInfo("NotifInterval")
        , period(periodValue)
        , startFrom(std::move(start))
    {}
    std::string toXml() const override;

    uint16_t period = 0;
    std::string startFrom;
};

class VmNtfMsgTimeOfDay : public RuleDataInfo
{
public:
    VmNtfMsgTimeOfDay(std::string fromText, std::string toText)
        : RuleDataInfo("WhenTimeOfDay")
        , from(std::move(fromText))
        , to(std::move(toText))
    {}
    std::string toXml() const override;

    std::string from;
    std::string to;
};

class VmNtfTransport : public RuleDataInfo
{
public:
    VmNtfTransport(eNtfTransport byValue, std::vector<std::string> destinationTexts, eNtfCallMethod method, bool attach,
                   uint16_t attemptCount, uint16_t pauseValue)
        : RuleDataInfo("Transport")
        , by(byValue)
        , destinations(std::move(destinationTexts))
        , callMethod(method)
        , toAttach(attach)
        , attempts(attemptCount)
        , pause(pauseValue)
    {}
    // All six field wrappers, whatever was read.
    std::string toXml() const override;

    eNtfTransport by = NtfTransportEmail;
    std::vector<std::string> destinations;
    eNtfCallMethod callMethod = NtfCallSimultaneously;
    bool toAttach = false;
    uint16_t attempts = 0;
    uint16_t pause = 0;
};

namespace VmNtfMake {

RuleDataPtr MessageClass(std::vector<eMsgClass> values);
RuleDataPtr MessageMedia(eMsgMedia media);
RuleDataPtr MessageFrom(std::vector<std::string> values);
RuleDataPtr MessageOlderThan(uint32_t olderThan);
RuleDataPtr WhenTimeOfDay(std::string from, std::string to);
RuleDataPtr DaysOfWeek(std::vector<eWeekDays> values);
RuleDataPtr IfUnread(eNtfUnread ifUnread);
RuleDataPtr NotifInterval(uint16_t period, std::string startFrom);
RuleDataPtr Notify(RuleDataList transports);
RuleDataPtr Transport(eNtfTransport by, std::vector<std::string> destinations, eNtfCallMethod callMethod, bool toAttach,
                      uint16_t attempts, uint16_t pause);
RuleDataPtr VmNtf(std::string ruleId, uint16_t number, bool enabled, std::string name, RuleDataList parts);

} // namespace VmNtfMake

// The readers; a null or missing node reads as empty, never fails.
RuleDataPtr readVmNtfRule(const xmlNode* vmNtfRule);
RuleDataPtr readNotifInterval(const xmlNode* interval);
RuleDataPtr readNotify(const xmlNode* notify);
// Given the first field wrapper of a "Transport" element.
RuleDataPtr readTransport(const xmlNode* firstWrapper);
