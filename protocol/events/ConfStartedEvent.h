#pragma once

#include "protocol/events/ConfIdEvent.h"

// A scheduled conference started.
class ConfStartedEvent : public ConfIdEvent
{
public:
    ConfStartedEvent()
        : ConfIdEvent("/ConfStartedEvent/")
    {}
};
