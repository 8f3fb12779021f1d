#pragma once

#include "protocol/events/ChatGroupConferenceEventParams.h"
#include "protocol/events/EventParser.h"

#include <memory>
#include <string>

// Media activity of a chat group member: voice or video started or stopped,
// subscriptions, the active speaker, or a request to another member.
class ImGroupActivityEvent : public EventParser
{
public:
    using Params = ImGroupActivity;

    // False for text that is no XML, an empty "groupId", "userId", "userType"
    // or "type", a type that is no activity, or a request that cannot be read.
    bool parse(const std::string& xml) override;

    const ImGroupActivity& params() const { return m_params; }

private:
    ImGroupActivity m_params;
};

// The request under "//ImGroupActivityEvent/data"; empty when its action is
// no request action, its remote user is empty, or the action's confId
// (stream resolution for "for_simulcast_stream") is missing or not valid.
std::shared_ptr<ImGroupActivityRequest> readActivityRequest(xmlXPathContextPtr context);
