/*
 * Passes the status name "Busy" to the shared agent status event.
 */
#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentBusyEvent : public AgentStatusEvent
{
public:
    AgentBusyEvent()
        : AgentStatusEvent("Busy")
    {}
};
