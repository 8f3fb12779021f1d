#pragma once

#include "protocol/events/RecordEvent.h"
#include "protocol/events/ServiceEventParams.h"

// The agent's status in one service role ("agentPresence"): two attributes of
// the root. Always true; text that is no XML delivers the defaults.
class ServicePresenceEvent : public RecordEvent<ServicePresenceParams>
{
public:
    ServicePresenceEvent();

private:
    static const Field fields[];
};
