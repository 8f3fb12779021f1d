#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/PresenceEventParams.h"

// The presence of one user ("presence"); "from" "0" is the logged-in user.
class StatusMessageEvent : public EventParser
{
public:
    using Params = StatusMsgParams;

    // Always true; text that is no XML delivers the defaults.
    bool parse(const std::string& xml) override;

    const StatusMsgParams& params() const { return m_params; }

private:
    StatusMsgParams m_params;
};
