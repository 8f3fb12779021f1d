#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// The device started a call.
class OriginatedEvent : public EventParser
{
public:
    using Params = OriginatedParams;

    // False only when the monitor element is empty; text that is no XML
    // delivers the defaults.
    bool parse(const std::string& xml) override;

    const OriginatedParams& params() const { return m_params; }

private:
    OriginatedParams m_params;
};
