#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/RecordEvent.h"

// A chat group changed. Always true; "private", "groupType" and "groupNode"
// are always assigned, so an absent "private" reads as false.
class ImGroupUpdatedEvent : public RecordEvent<ImGroupUpdatedParams>
{
public:
    ImGroupUpdatedEvent();

private:
    static const Field fields[];
};
