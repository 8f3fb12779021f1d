#pragma once

#include "protocol/events/PresenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A role was removed from the agent ("AgentDeleteEvent"). Always true.
class AgentRoleDeletedEvent : public RecordEvent<AgentRoleDeletedParams>
{
public:
    AgentRoleDeletedEvent();

private:
    static const Field fields[];
};
