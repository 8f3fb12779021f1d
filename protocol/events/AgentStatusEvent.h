#pragma once

#include "protocol/events/PresenceEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>

// The agent's state; one leaf per state word, all delivered to one slot and
// told apart by the record's status. Reads under "/Agent<word>Event/".
// Always true.
class AgentStatusEvent : public RecordEvent<_AgentStatus>
{
protected:
    explicit AgentStatusEvent(const std::string& word);

private:
    static const Field fields[];
};
