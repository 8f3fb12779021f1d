/*
 * Passes the status name "Ready" to the shared agent status event.
 */
#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentReadyEvent : public AgentStatusEvent
{
public:
    AgentReadyEvent()
        : AgentStatusEvent("Ready")
    {}
};
