#pragma once

#include "protocol/events/ImGroupUserEvent.h"

// A member joined a chat group ("ImGroupUserAdded"), with the group itself.
// "buddy" and "notify" are not read: they keep false and true.
class ImGroupUserAddedEvent : public ImGroupUserEvent<ImGroupUserAddedParams>
{
public:
    ImGroupUserAddedEvent();

private:
    static const Field fields[];
};
