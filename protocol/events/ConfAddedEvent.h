/*
 * Points the parser inherited from ConfChangedEvent at the conf element under ConfAddEvent.
 */
#pragma once

#include "protocol/events/ConfChangedEvent.h"

// A conference was scheduled.
class ConfAddedEvent : public ConfChangedEvent
{
public:
    ConfAddedEvent()
        : ConfChangedEvent("/ConfAddEvent/conf")
    {}
};
