#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// A call of the device was parked ("callParkInfo").
class ParkedEvent : public EventParser
{
public:
    using Params = ParkedParams;

    // False when the monitor element or "parkID" is empty; text that is no
    // XML delivers the defaults.
    bool parse(const std::string& xml) override;

    const ParkedParams& params() const { return m_params; }

private:
    ParkedParams m_params;
};
