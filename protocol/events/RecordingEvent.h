#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// The recording state of a call ("RecordingStateEvent"). Always true.
class RecordingEvent : public RecordEvent<RecordingParams>
{
public:
    RecordingEvent();

private:
    static const Field fields[];
};
