#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// An outgoing call left the system through a network interface.
// False only when the monitor element is empty; text that is no XML
// delivers the defaults.
class NetworkReachedEvent : public RecordEvent<NetworkReachedParams>
{
public:
    NetworkReachedEvent();

private:
    static const Field fields[];
};
