#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/PresenceEventParams.h"

// The agent's roles after a change of its login ("AgentLoginChangeEvent").
class AgentLoginChangedEvent : public EventParser
{
public:
    using Params = AgentLoginChangeParams;

    // Always true; no XML or no "rowCount" gives an empty list.
    bool parse(const std::string& xml) override;

    const AgentLoginChangeParams& params() const { return m_params; }

private:
    AgentLoginChangeParams m_params;
};
