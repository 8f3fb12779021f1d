#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/RecordEvent.h"

// The member list of a group is complete. Always true.
class ImGrUsrUpToDateEvent : public RecordEvent<GroupIdParam>
{
public:
    ImGrUsrUpToDateEvent();

private:
    static const Field fields[];
};
