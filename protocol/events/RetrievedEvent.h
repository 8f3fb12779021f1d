#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// A held call was taken back. Serves "RetrievedEvent" and "RetrieveEvent", hence the "//" paths.
// False only when the monitor element is empty; text that is no XML
// delivers the defaults.
class RetrievedEvent : public RecordEvent<RetrievedParams>
{
public:
    RetrievedEvent();

private:
    static const Field fields[];
};
