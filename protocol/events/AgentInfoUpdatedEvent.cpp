/*
 * Fills a single agent record from the children of the root element, passed as node 0; without
 * that root the parameters stay unchanged.
 */
#include "protocol/events/AgentInfoUpdatedEvent.h"

#include "protocol/events/AgentRecordReaders.h"
#include "protocol/xml/XPathObjectHolder.h"

bool AgentInfoUpdatedEvent::parse(const std::string& xml)
{
    readDocument(xml, [this](xmlXPathContextPtr context) {
        XPathObjectHolder root("/AgentUpdateEvent", context);
        if (root) {
            parseAgentInfoEntry(root.get(), 0, m_params);
        }
    });
    return true;
}
