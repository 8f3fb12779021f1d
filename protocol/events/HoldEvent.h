#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// A call was put on hold. Serves "HeldEvent" and "HoldEvent", hence the "//" paths.
class HoldEvent : public EventParser
{
public:
    using Params = HoldParams;

    // False only when the monitor element is empty; text that is no XML
    // delivers the defaults.
    bool parse(const std::string& xml) override;

    const HoldParams& params() const { return m_params; }

private:
    HoldParams m_params;
};
