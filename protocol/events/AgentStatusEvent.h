#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/PresenceEventParams.h"

// The agent's state; one leaf per state word, all delivered to one slot and
// told apart by the record's status.
class AgentStatusEvent : public EventParser
{
public:
    using Params = _AgentStatus;

    // Sets the status delivered for word, then reads under "/Agent<word>Event/".
    // Always true.
    virtual bool parseStatus(const std::string& xml, const std::string& word);

    const _AgentStatus& params() const { return m_params; }

private:
    _AgentStatus m_params;
};
