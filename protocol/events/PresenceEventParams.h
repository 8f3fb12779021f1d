#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Records of the presence and agent events. The agent records are also read
// by the agent-state answer.

// Presence of one user.
struct StatusMsgParams
{
    std::string status;
    std::string presenceNote;
    std::string agentStatus;
    int32_t velkStatus = 0; // bits of the user-status words
    int32_t clients = 0;    // bits of the client-kind words
    bool own = false;       // "from" is exactly "0": the logged-in user
    std::string from;
};

// One role of the agent.
struct AgentRoleEntry
{
    std::string roleId;
    std::string roleExt;
    std::string roleName;
    bool loggedOnState = false;
    bool loginAvailable = false;
    int32_t roleType = 0; // callGroupTypeFromString
};

// The agent's rights in one role.
struct AgentInfoParams
{
    std::string roleId;
    bool enabled = true;
    bool isSupervisor = false;
    int32_t priority = 0;
    bool mailboxAccess = true;
    bool recordingAccess = true;
    bool canCall = true;
    bool canChat = false;
};

// The agent's roles after a login change; the application replaces its list with it.
using AgentLoginChangeParams = std::vector<AgentRoleEntry>;

using AgentInfosParams = std::vector<AgentInfoParams>;

struct AgentRoleAddedParams
{
    AgentInfoParams info;
    AgentRoleEntry role;
};

struct AgentRoleDeletedParams
{
    std::string roleId;
};

struct _AgentStatus
{
    std::string status;
    std::string monitorCrossRefID;
    std::string agentDevice;
};
