#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/RecordEvent.h"

// The six fields of a parked call, read under the root path a leaf names.
// Always true.
class ParkInfoEvent : public RecordEvent<_ParkInfoParams>
{
protected:
    explicit ParkInfoEvent(const char* rootPath);

private:
    static const Field fields[];
};
