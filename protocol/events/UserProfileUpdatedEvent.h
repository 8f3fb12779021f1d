#pragma once

#include "protocol/events/DirectoryEventParams.h"
#include "protocol/events/RecordEvent.h"

// The user's profile changed. Always true.
class UserProfileUpdatedEvent : public RecordEvent<UserProfileParams>
{
public:
    UserProfileUpdatedEvent();

private:
    static const Field fields[];
};
