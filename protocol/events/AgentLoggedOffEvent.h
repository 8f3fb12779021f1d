/*
 * Passes the status name "LoggedOff" to the shared agent status event.
 */
#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentLoggedOffEvent : public AgentStatusEvent
{
public:
    AgentLoggedOffEvent()
        : AgentStatusEvent("LoggedOff")
    {}
};
