#pragma once

#include "protocol/events/RecordEvent.h"
#include "protocol/events/SystemEventParams.h"

#include <libxml/xpath.h>

#include <vector>

// The server asks for another log size and other log-group levels
// ("UpdateLogEvent"). Always true; text that is no XML delivers the defaults.
class UpdateLogEvent : public RecordEvent<_UpdateLogParams>
{
public:
    UpdateLogEvent();

private:
    static const Field fields[];
};

// The log groups of a "groups" result: each element child of its first node
// that has both a "name" and a "level" attribute, in document order.
std::vector<LogGroup> readLogGroups(xmlXPathObjectPtr groups);
