#pragma once

#include "protocol/events/PresenceEventParams.h"

#include <mutex>
#include <string>
#include <vector>

// The agent's roles as the server last reported them: filled at login,
// changed by the server's role events on the dispatch thread, read on any.
class AgentRoleList
{
public:
    void replace(std::vector<AgentRoleEntry> roles);
    void clear() { replace({}); }
    void add(const AgentRoleEntry& role);
    // A role not in the list is logged and changes nothing.
    void remove(const std::string& roleId);

    std::vector<AgentRoleEntry> all() const;
    // The extensions of the roles the user is logged on to.
    std::vector<std::string> loggedOnExtensions() const;

private:
    mutable std::mutex m_lock;
    std::vector<AgentRoleEntry> m_roles;
};
