#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/PresenceEventParams.h"

// The agent's rights in one role changed ("AgentUpdateEvent").
class AgentInfoUpdatedEvent : public EventParser
{
public:
    using Params = AgentInfoParams;

    // Always true; text that is no XML delivers the defaults.
    bool parse(const std::string& xml) override;

    const AgentInfoParams& params() const { return m_params; }

private:
    AgentInfoParams m_params;
};
