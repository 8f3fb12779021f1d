/*
 * Passes the status name "NotReady" to the shared agent status event.
 */
#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentNotReadyEvent : public AgentStatusEvent
{
public:
    AgentNotReadyEvent()
        : AgentStatusEvent("NotReady")
    {}
};
