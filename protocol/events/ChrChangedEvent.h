#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/RuleEventParams.h"

// A call-handling rule was added or changed: the whole rule in "chrInfo".
// False (not delivered) for text that is no XML, without "chrInfo", or for
// the rule numbered -10.
class ChrChangedEvent : public EventParser
{
public:
    using Params = RuleChangedParams;

    bool parse(const std::string& xml) override;
    const RuleChangedParams& params() const { return m_params; }

private:
    RuleChangedParams m_params;
};
