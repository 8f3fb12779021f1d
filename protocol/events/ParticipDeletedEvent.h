#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A participant left a conference. Always true.
class ParticipDeletedEvent : public RecordEvent<DelParticipParams>
{
public:
    ParticipDeletedEvent();

private:
    static const Field fields[];
};
