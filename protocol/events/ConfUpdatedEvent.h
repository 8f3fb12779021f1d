/*
 * Points the parser inherited from ConfChangedEvent at the conf element under ConfUpdEvent.
 */
#pragma once

#include "protocol/events/ConfChangedEvent.h"

// A scheduled conference changed.
class ConfUpdatedEvent : public ConfChangedEvent
{
public:
    ConfUpdatedEvent()
        : ConfChangedEvent("/ConfUpdEvent/conf")
    {}
};
