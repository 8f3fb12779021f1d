#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentReadyEvent : public AgentStatusEvent
{
public:
    bool parse(const std::string& xml) override { return parseStatus(xml, "Ready"); }
};
