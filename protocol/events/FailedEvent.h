#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// A call could not be completed.
class FailedEvent : public EventParser
{
public:
    using Params = FailedParams;

    // False only when the monitor element is empty; text that is no XML
    // delivers the defaults.
    bool parse(const std::string& xml) override;

    const FailedParams& params() const { return m_params; }

private:
    FailedParams m_params;
};
