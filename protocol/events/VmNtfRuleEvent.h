#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/RuleEventParams.h"

#include <string>

// "VmNtfAdded" and "VmNtfUpdated": a voicemail-notification rule in
// "VmNtfRule". Always true; the rule is null when the text holds none.
class VmNtfRuleEvent : public EventParser
{
public:
    using Params = RuleChangedParams;

    bool parse(const std::string& xml) override;
    const RuleChangedParams& params() const { return m_params; }

protected:
    explicit VmNtfRuleEvent(const char* rulePath)
        : m_rulePath(rulePath)
    {}

private:
    const char* m_rulePath;
    RuleChangedParams m_params;
};

class VmNtfAddedEvent : public VmNtfRuleEvent
{
public:
    VmNtfAddedEvent()
        : VmNtfRuleEvent("/VmNtfAdded/VmNtfRule")
    {}
};

class VmNtfUpdatedEvent : public VmNtfRuleEvent
{
public:
    VmNtfUpdatedEvent()
        : VmNtfRuleEvent("/VmNtfUpdated/VmNtfRule")
    {}
};
