#pragma once

// Records of the service and call-group events.

#include <cstdint>
#include <string>
#include <vector>

// One row of the service list.
struct ServiceInfo
{
    std::string serviceId;
    std::string serviceDid;
    std::string serviceName;
    std::string serviceType;
    std::string extension;
    std::string homeSystem;
    std::string status;
    bool canChat = false;
    // The row's change kind: added 1, deleted 2, changed 3, anything else 0.
    int32_t type = 0;
};

// The services, in the server's order.
using ServiceListParams = std::vector<ServiceInfo>;

// The agent's status in one service role ("agentPresence").
struct ServicePresenceParams
{
    std::string roleId;
    std::string status;
};

struct AgentForceLogoutParams
{
    // As sent.
    std::string groupNames;
    // auto 1, supervisor 2, anything else 0.
    int32_t reason = 0;
};

// An added or updated member of a call group.
struct CallGroupMember
{
    std::string userId;
    int32_t priority = 0;
    bool isSupervisor = false;
    // False here, unlike the agent's own rights.
    bool canCall = false;
    bool canChat = false;
};

struct CallGroupMemberStatus
{
    std::string userId;
    bool loggedIn = false;
};

// The members of one call group: CallGroupMember, CallGroupMemberStatus or
// the user id (std::string) of a removed member.
template <typename T> struct CallGroupMembersEventData
{
    std::string groupId;
    std::vector<T> members;
};
