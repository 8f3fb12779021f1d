#pragma once

#include "protocol/events/DirectoryEventParams.h"
#include "protocol/events/RecordEvent.h"

// A location changed; the kind's words are case-sensitive. Always true.
class LocationChangedEvent : public RecordEvent<LocationChangedParams>
{
public:
    LocationChangedEvent();

private:
    static const Field fields[];
};
