#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/EventParser.h"

// A device was bound to the user's account by a call.
class AssignDeviceByCallEvent : public EventParser
{
public:
    using Params = AssignByCallParams;

    // Always true.
    bool parse(const std::string& xml) override;

    const AssignByCallParams& params() const { return m_params; }

private:
    AssignByCallParams m_params;
};
