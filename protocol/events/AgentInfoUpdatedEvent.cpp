#include "protocol/events/AgentInfoUpdatedEvent.h"

#include "protocol/connector/AgentRecordReaders.h"
#include "protocol/connector/XmlDocHolder.h"
#include "protocol/connector/XPathContextHolder.h"
#include "protocol/connector/XPathObjectHolder.h"

bool AgentInfoUpdatedEvent::parse(const std::string& xml)
{
    XmlDocHolder doc(xml);
    if (!doc) {
        return true;
    }
    XPathContextHolder context(doc);
    if (!context) {
        return true;
    }
    XPathObjectHolder root("/AgentUpdateEvent", context);
    if (root) {
        parseAgentInfoEntry(root.get(), 0, m_params);
    }
    return true;
}
