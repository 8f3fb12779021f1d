#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// A call was diverted to another destination.
// False only when the monitor element is empty; text that is no XML
// delivers the defaults.
class DivertedEvent : public RecordEvent<DivertedParams>
{
public:
    DivertedEvent();

private:
    static const Field fields[];
};
