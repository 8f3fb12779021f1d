#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A scheduled conference was deleted. Always true.
class ConfDeletedEvent : public RecordEvent<ConfDeletedParams>
{
public:
    ConfDeletedEvent();

private:
    static const Field fields[];
};
