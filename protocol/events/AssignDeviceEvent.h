#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/EventParser.h"

// A device was bound to the user's account ("AssignDeviceInfo").
class AssignDeviceEvent : public EventParser
{
public:
    using Params = _AssignParams;

    // Always true.
    bool parse(const std::string& xml) override;

    const _AssignParams& params() const { return m_params; }

private:
    _AssignParams m_params;
};
