#pragma once

#include "protocol/events/BoundedList.h"
#include "protocol/events/PresenceEventParams.h"

#include <mutex>
#include <string>
#include <vector>

// The agent's roles as the server last reported them: filled at login,
// changed by the server's role events on the dispatch thread, read on any.
// Bounded: past Limits, roles are refused with one log line per flood.
class AgentRoleList
{
public:
    // Far above any agent's real roles; each role counts its record and texts.
    static constexpr StoreLimits Limits{1000, 1u << 20};

    void replace(std::vector<AgentRoleEntry> roles);
    void clear() { replace({}); }
    void add(const AgentRoleEntry& role);
    // A role not in the list is logged and changes nothing.
    void remove(const std::string& roleId);

    std::vector<AgentRoleEntry> all() const;
    // The extensions of the roles the user is logged on to.
    std::vector<std::string> loggedOnExtensions() const;

private:
    static size_t footprint(const AgentRoleEntry& role);
    static void logRefused(const AgentRoleEntry& role);

    mutable std::mutex m_lock;
    BoundedList<AgentRoleEntry> m_roles{Limits, &AgentRoleList::footprint};
};
