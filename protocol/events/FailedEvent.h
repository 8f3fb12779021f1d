#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// A call could not be completed.
// False only when the monitor element is empty; text that is no XML
// delivers the defaults.
class FailedEvent : public RecordEvent<FailedParams>
{
public:
    FailedEvent();

private:
    static const Field fields[];
};
