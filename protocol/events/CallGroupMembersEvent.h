#pragma once

#include "protocol/events/CallGroupEventParserBase.h"

// Members added to or updated in a call group ("CallGroupMembersAddedEvent",
// "CallGroupMembersUpdatedEvent"): one member per "Agent" element.
class CallGroupMembersEvent : public CallGroupEventParserBase<CallGroupMembersEventData<CallGroupMember>>
{
protected:
    void readMember(const xmlNode* agent) override;
};
