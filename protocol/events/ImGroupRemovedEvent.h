#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/RecordEvent.h"

// A chat group was removed. Always true.
class ImGroupRemovedEvent : public RecordEvent<ImGroupRemovedParams>
{
public:
    ImGroupRemovedEvent();

private:
    static const Field fields[];
};
