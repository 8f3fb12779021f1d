#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// A call of the device was parked ("callParkInfo").
// False when the monitor element or "parkID" is empty; text that is no
// XML delivers the defaults.
class ParkedEvent : public RecordEvent<ParkedParams>
{
public:
    ParkedEvent();

private:
    static const Field fields[];
};
