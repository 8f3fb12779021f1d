#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/RecordEvent.h"

// The history of a group is complete. Always true.
class ImHistGrUpToDateEvent : public RecordEvent<GroupIdParam>
{
public:
    ImHistGrUpToDateEvent();

private:
    static const Field fields[];
};
