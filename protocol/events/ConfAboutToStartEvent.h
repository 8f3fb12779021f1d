#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A scheduled conference starts soon: in startIn (a number; absent 0). Always true.
class ConfAboutToStartEvent : public RecordEvent<ConfAboutToStartParams>
{
public:
    ConfAboutToStartEvent();

private:
    static const Field fields[];
};
