#pragma once

#include "protocol/events/CallGroupEventParserBase.h"

#include <string>

// Members removed from a call group ("CallGroupMembersDeletedEvent"): the
// text of every "userId" child of every "Agent" element.
class CallGroupMembersDeletedEvent : public CallGroupEventParserBase<CallGroupMembersEventData<std::string>>
{
protected:
    void readMember(const xmlNode* agent) override;
};
