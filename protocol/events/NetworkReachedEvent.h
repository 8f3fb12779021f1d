#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/EventParser.h"

// An outgoing call left the system through a network interface.
class NetworkReachedEvent : public EventParser
{
public:
    using Params = NetworkReachedParams;

    // False only when the monitor element is empty; text that is no XML
    // delivers the defaults.
    bool parse(const std::string& xml) override;

    const NetworkReachedParams& params() const { return m_params; }

private:
    NetworkReachedParams m_params;
};
