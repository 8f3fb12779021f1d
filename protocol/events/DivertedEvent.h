#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// A call was diverted to another destination.
class DivertedEvent : public EventParser
{
public:
    using Params = DivertedParams;

    // False only when the monitor element is empty; text that is no XML
    // delivers the defaults.
    bool parse(const std::string& xml) override;

    const DivertedParams& params() const { return m_params; }

private:
    DivertedParams m_params;
};
