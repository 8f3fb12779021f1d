/*
 * Ties the shared status reader to /AgentWorkingAfterCallEvent/, which it reports as WrapUp.
 */
#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentWorkingAfterCallEvent : public AgentStatusEvent
{
public:
    AgentWorkingAfterCallEvent()
        : AgentStatusEvent("WorkingAfterCall")
    {}
};
