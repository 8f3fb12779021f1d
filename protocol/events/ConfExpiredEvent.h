#pragma once

#include "protocol/events/ConfIdEvent.h"

// A scheduled conference expired.
class ConfExpiredEvent : public ConfIdEvent
{
public:
    ConfExpiredEvent()
        : ConfIdEvent("/ConfExpiredEvent/")
    {}
};
