#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// The device started a call.
// False only when the monitor element is empty; text that is no XML
// delivers the defaults.
class OriginatedEvent : public RecordEvent<OriginatedParams>
{
public:
    OriginatedEvent();

private:
    static const Field fields[];
};
