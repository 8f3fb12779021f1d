#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A parked call left the park. Always true.
class ParkDeletedEvent : public RecordEvent<_ParkDeletedParams>
{
public:
    ParkDeletedEvent();

private:
    static const Field fields[];
};
