#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// The device went off-hook to start a call.
// False only when the monitor element is empty; text that is no XML
// delivers the defaults.
class ServiceInitiatedEvent : public RecordEvent<ServiceInitParams>
{
public:
    ServiceInitiatedEvent();

private:
    static const Field fields[];
};
