#include "app/core/AgentRoleList.h"

#include "Shared/Util/AppLogger.h"

#include <algorithm>

void AgentRoleList::replace(std::vector<AgentRoleEntry> roles)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_roles = std::move(roles);
}

void AgentRoleList::add(const AgentRoleEntry& role)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_roles.push_back(role);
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
    return m_roles;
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
