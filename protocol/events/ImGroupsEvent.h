#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/RecordEvent.h"

// The user's chat groups. Always true; "rowCount" gates the list and bounds
// it, but never adds a group that is not in the message.
class ImGroupsEvent : public RecordEvent<ImGroupsParams>
{
public:
    ImGroupsEvent();

private:
    static bool readGroups(ImGroupsParams& record, const char* path, xmlXPathContextPtr context);
    static const Field fields[];
};
