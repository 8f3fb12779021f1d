#pragma once

#include "protocol/events/DirectoryEventParams.h"
#include "protocol/events/RecordEvent.h"

// The server's capabilities: only "sms" is read. Always true.
class VelkCapabEvent : public RecordEvent<VelkCapabParams>
{
public:
    VelkCapabEvent();

private:
    static const Field fields[];
};
