#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// The device went off-hook to start a call.
class ServiceInitiatedEvent : public EventParser
{
public:
    using Params = ServiceInitParams;

    // False only when the monitor element is empty; text that is no XML
    // delivers the defaults.
    bool parse(const std::string& xml) override;

    const ServiceInitParams& params() const { return m_params; }

private:
    ServiceInitParams m_params;
};
