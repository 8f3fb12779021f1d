#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/PresenceEventParams.h"

// A role was removed from the agent ("AgentDeleteEvent").
class AgentRoleDeletedEvent : public EventParser
{
public:
    using Params = AgentRoleDeletedParams;

    // Always true.
    bool parse(const std::string& xml) override;

    const AgentRoleDeletedParams& params() const { return m_params; }

private:
    AgentRoleDeletedParams m_params;
};
