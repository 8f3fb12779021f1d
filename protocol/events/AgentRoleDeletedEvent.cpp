#include "protocol/events/AgentRoleDeletedEvent.h"

bool AgentRoleDeletedEvent::parse(const std::string& xml)
{
    return readFieldTable(xml, "/AgentDeleteEvent/", {{"roleId", &m_params.roleId}});
}
