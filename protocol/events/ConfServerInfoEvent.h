#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// The dial-in data of the conference server. Always true.
class ConfServerInfoEvent : public RecordEvent<ConfServerInfoParams>
{
public:
    ConfServerInfoEvent();

private:
    static const Field fields[];
};
