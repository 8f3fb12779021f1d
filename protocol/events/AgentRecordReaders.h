#pragma once

// Readers of the agent records, shared by the agent-state answer and the
// agent events.

#include "protocol/events/PresenceEventParams.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdint>

// The role read from the child elements of the node at index of result;
// defaults when result is null or index is out of range.
AgentRoleEntry parseAgentRoleEntry(xmlXPathObjectPtr result, int32_t index);

// Fills record from the child elements of the node at index of result;
// leaves it unchanged when result is null or index is out of range. Always true.
bool parseAgentInfoEntry(xmlXPathObjectPtr result, int32_t index, AgentInfoParams& record);

// Reads one permission child ("isSupervisor", "priority", "canCall",
// "canChat") into record; other names change nothing. False only for a null
// node or record.
bool parseAgentPermission(const xmlNode* node, AgentInfoParams* record);
