/*
 * Declares a table-driven event: the constructor hands the static field table to RecordEvent.
 */
#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A conference ended. Always true.
class ConferenceEndedEvent : public RecordEvent<ConfEndedParams>
{
public:
    ConferenceEndedEvent();

private:
    static const Field fields[];
};
