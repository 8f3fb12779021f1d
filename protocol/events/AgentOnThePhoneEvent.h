/*
 * Passes the status name "OnThePhone" to the shared agent status event.
 */
#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentOnThePhoneEvent : public AgentStatusEvent
{
public:
    AgentOnThePhoneEvent()
        : AgentStatusEvent("OnThePhone")
    {}
};
