#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// The screen-sharing service's token and its counter (absent 0). Always true.
class ScreenSharingTokenEvent : public RecordEvent<ScreenSharingTokenParams>
{
public:
    ScreenSharingTokenEvent();

private:
    static const Field fields[];
};
