#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/RecordEvent.h"

// The members of one chat group. Always true; a "rowCount" above 0 lets the
// list be read, and the list holds one member per "userId" element.
class ImGroupUsersEvent : public RecordEvent<ImGroupUsersParams>
{
public:
    ImGroupUsersEvent();

private:
    static bool readUsers(ImGroupUsersParams& record, const char* path, xmlXPathContextPtr context);
    static const Field fields[];
};
