#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A device was bound to the user's account ("AssignDeviceInfo"). Always true.
class AssignDeviceEvent : public RecordEvent<_AssignParams>
{
public:
    AssignDeviceEvent();

private:
    static bool readType(_AssignParams& params, const char* path, xmlXPathContextPtr context);
    static const Field fields[];
};
