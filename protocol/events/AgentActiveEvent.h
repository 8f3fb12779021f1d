#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentActiveEvent : public AgentStatusEvent
{
public:
    bool parse(const std::string& xml) override { return parseStatus(xml, "Active"); }
};
