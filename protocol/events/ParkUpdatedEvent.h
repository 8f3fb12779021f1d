#pragma once

#include "protocol/events/ParkInfoEvent.h"

// A parked call changed.
class ParkUpdatedEvent : public ParkInfoEvent
{
public:
    ParkUpdatedEvent()
        : ParkInfoEvent("/ParkUpdatedEvent/")
    {}
};
