#pragma once

#include "protocol/events/RecordEvent.h"
#include "protocol/events/ServiceEventParams.h"

// The agent was logged out of its call groups by the server
// ("AgentForcedLogoutEvent"). Always true; text that is no XML delivers the
// defaults.
class AgentForceLogoutEvent : public RecordEvent<AgentForceLogoutParams>
{
public:
    AgentForceLogoutEvent();

private:
    static const Field fields[];
};
