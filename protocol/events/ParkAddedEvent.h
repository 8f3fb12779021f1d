#pragma once

#include "protocol/events/ParkInfoEvent.h"

// A call was parked on the system.
class ParkAddedEvent : public ParkInfoEvent
{
public:
    ParkAddedEvent()
        : ParkInfoEvent("/ParkAddedEvent/")
    {}
};
