#pragma once

#include "protocol/events/AgentStatusEvent.h"

class AgentNotReadyEvent : public AgentStatusEvent
{
public:
    bool parse(const std::string& xml) override { return parseStatus(xml, "NotReady"); }
};
