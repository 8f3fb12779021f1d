#pragma once

#include "protocol/events/ChatGroupConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A chat group's conference changed. Text that is no XML delivers the start values.
class ImGroupConferenceChangedEvent : public RecordEvent<ImGroupConferenceChangedParams>
{
public:
    ImGroupConferenceChangedEvent();

private:
    static const Field fields[];
};
