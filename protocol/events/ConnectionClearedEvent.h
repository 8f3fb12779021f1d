#pragma once

#include "protocol/events/CallEventParams.h"
#include "protocol/events/RecordEvent.h"

// A connection of a call was dropped.
// False only when the monitor element is empty; text that is no XML
// delivers the defaults.
class ConnectionClearedEvent : public RecordEvent<ClearedParams>
{
public:
    ConnectionClearedEvent();

private:
    static const Field fields[];
};
