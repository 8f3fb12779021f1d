#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A device was bound to the user's account by a call. Always true.
class AssignDeviceByCallEvent : public RecordEvent<AssignByCallParams>
{
public:
    AssignDeviceByCallEvent();

private:
    static const Field fields[];
};
