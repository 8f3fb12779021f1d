#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/EventParser.h"
#include "protocol/events/ParkInfo.h"

// A parked call changed.
class ParkUpdatedEvent : public EventParser
{
public:
    using Params = _ParkInfoParams;

    // Always true.
    bool parse(const std::string& xml) override;

    const _ParkInfoParams& params() const { return m_params; }

private:
    ParkInfo m_info;
    _ParkInfoParams m_params;
};
