#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/EventParser.h"

// A parked call left the park.
class ParkDeletedEvent : public EventParser
{
public:
    using Params = _ParkDeletedParams;

    // Always true.
    bool parse(const std::string& xml) override;

    const _ParkDeletedParams& params() const { return m_params; }

private:
    _ParkDeletedParams m_params;
};
