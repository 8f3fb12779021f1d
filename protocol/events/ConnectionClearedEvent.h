#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// A connection of a call was dropped.
class ConnectionClearedEvent : public EventParser
{
public:
    using Params = ClearedParams;

    // False only when the monitor element is empty; text that is no XML
    // delivers the defaults.
    bool parse(const std::string& xml) override;

    const ClearedParams& params() const { return m_params; }

private:
    ClearedParams m_params;
};
