#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/PresenceEventParams.h"

// A role was added to the agent ("AgentAddEvent"); role and rights are read
// from the same children, so one "roleId" fills both.
class AgentRoleAddedEvent : public EventParser
{
public:
    using Params = AgentRoleAddedParams;

    // Always true; text that is no XML delivers the defaults.
    bool parse(const std::string& xml) override;

    const AgentRoleAddedParams& params() const { return m_params; }

private:
    AgentRoleAddedParams m_params;
};
