#include "app/core/AgentRoleList.h"

#include "Shared/Util/AppLogPlace.h"

#include <algorithm>

size_t AgentRoleList::footprint(const AgentRoleEntry& role)
{
    return sizeof(AgentRoleEntry) + role.roleId.size() + role.roleExt.size() + role.roleName.size();
}

void AgentRoleList::logRefused(const AgentRoleEntry& role)
{
    APP_LOG_AT("AgentRoleList") << "role list full (" << Limits.entries << " roles, " << Limits.bytes
                                << " bytes), role refused id=" << role.roleId
                                << "; further ones are refused without a line";
}

void AgentRoleList::replace(std::vector<AgentRoleEntry> roles)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_roles.assign(std::move(roles), &AgentRoleList::logRefused);
}

void AgentRoleList::add(const AgentRoleEntry& role)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_roles.pushOrRefuse(role, &AgentRoleList::logRefused);
}

void AgentRoleList::remove(const std::string& roleId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found =
        std::find_if(m_roles.begin(), m_roles.end(), [&](const AgentRoleEntry& role) { return role.roleId == roleId; });
    if (found == m_roles.end()) {
        APP_LOG << "QtUiThread::agentRoleDeletedAsync"
                << "; "
                << "unable to find role for id=" << roleId;
        return;
    }
    m_roles.erase(found);
}

std::vector<AgentRoleEntry> AgentRoleList::all() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return std::vector<AgentRoleEntry>(m_roles.begin(), m_roles.end());
}

std::vector<std::string> AgentRoleList::loggedOnExtensions() const
{
    std::vector<std::string> extensions;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const AgentRoleEntry& role : m_roles)
        if (role.loggedOnState)
            extensions.push_back(role.roleExt);
    return extensions;
}
