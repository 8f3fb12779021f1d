/*
 * Looks up the AgentAddEvent root once and reads it twice, for the role and for the rights;
 * without that root both keep what they held.
 */
#include "protocol/events/AgentRoleAddedEvent.h"

#include "protocol/events/AgentRecordReaders.h"
#include "protocol/xml/XPathObjectHolder.h"

bool AgentRoleAddedEvent::parse(const std::string& xml)
{
    readDocument(xml, [this](xmlXPathContextPtr context) {
        XPathObjectHolder root("/AgentAddEvent", context);
        if (root) {
            m_params.role = parseAgentRoleEntry(root.get(), 0);
            AgentInfoParams info;
            parseAgentInfoEntry(root.get(), 0, info);
            m_params.info = info;
        }
    });
    return true;
}
