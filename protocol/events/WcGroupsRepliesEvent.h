#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/EventParser.h"

// The canned web-chat replies of a group. Always true.
class WcGroupsRepliesEvent : public EventParser
{
public:
    using Params = WcGroupsReplies;

    bool parse(const std::string& xml) override;

    const WcGroupsReplies& params() const { return m_params; }

private:
    WcGroupsReplies m_params;
};
