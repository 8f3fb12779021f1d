#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/PresenceEventParams.h"

// The agent's rights in each of its roles ("AgentsInfoEvent").
class AgentInfosEvent : public EventParser
{
public:
    using Params = AgentInfosParams;

    // Always true; no XML or no "rowCount" gives an empty list.
    bool parse(const std::string& xml) override;

    const AgentInfosParams& params() const { return m_params; }

private:
    AgentInfosParams m_params;
};
