#pragma once

#include "protocol/events/CallGroupEventParserBase.h"

// Call-group members logged in or out ("CallGroupMembersStatusChangedEvent"):
// one status per "Agent" element.
class CallGroupMembersStatusEvent : public CallGroupEventParserBase<CallGroupMembersEventData<CallGroupMemberStatus>>
{
protected:
    void readMember(const xmlNode* agent) override;
};
