#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentLoggedOffEvent : public AgentStatusEvent
{
public:
    bool parse(const std::string& xml) override { return parseStatus(xml, "LoggedOff"); }
};
