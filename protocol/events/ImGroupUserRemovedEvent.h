#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/RecordEvent.h"

// A member left a chat group. Always true.
class ImGroupUserRemovedEvent : public RecordEvent<ImGroupUserRemovedParams>
{
public:
    ImGroupUserRemovedEvent();

private:
    static const Field fields[];
};
