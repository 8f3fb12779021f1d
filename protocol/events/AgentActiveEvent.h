/*
 * Passes the status name "Active" to the shared agent status event.
 */
#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentActiveEvent : public AgentStatusEvent
{
public:
    AgentActiveEvent()
        : AgentStatusEvent("Active")
    {}
};
