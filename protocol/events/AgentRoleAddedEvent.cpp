#include "protocol/events/AgentRoleAddedEvent.h"

#include "protocol/connector/AgentRecordReaders.h"
#include "protocol/connector/XmlDocHolder.h"
#include "protocol/connector/XPathContextHolder.h"
#include "protocol/connector/XPathObjectHolder.h"

bool AgentRoleAddedEvent::parse(const std::string& xml)
{
    XmlDocHolder doc(xml);
    if (!doc) {
        return true;
    }
    XPathContextHolder context(doc);
    if (!context) {
        return true;
    }
    XPathObjectHolder root("/AgentAddEvent", context);
    if (root) {
        m_params.role = parseAgentRoleEntry(root.get(), 0);
        AgentInfoParams info;
        parseAgentInfoEntry(root.get(), 0, info);
        m_params.info = info;
    }
    return true;
}
