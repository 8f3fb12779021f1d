#pragma once

#include "protocol/events/ImGroupUserEvent.h"

// A member of a chat group changed ("ImGroupUserUpdated").
class ImGroupUserUpdatedEvent : public ImGroupUserEvent<ImGroupUserUpdatedParams>
{
public:
    ImGroupUserUpdatedEvent();

private:
    static const Field fields[];
};
