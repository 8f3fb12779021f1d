#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// A call was put on hold. Serves "HeldEvent" and "HoldEvent", hence the "//" paths.
// False only when the monitor element is empty; text that is no XML
// delivers the defaults.
class HoldEvent : public RecordEvent<HoldParams>
{
public:
    HoldEvent();

private:
    static const Field fields[];
};
