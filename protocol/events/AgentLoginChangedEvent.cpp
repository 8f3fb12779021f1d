/*
 * Appends one role entry to the list for each "agentStateEntry" row that readRows() hands over;
 * parseAgentRoleEntry() builds each entry from the row's child elements.
 */
#include "protocol/events/AgentLoginChangedEvent.h"

#include "protocol/events/AgentRecordReaders.h"
#include "protocol/events/AgentRowReader.h"

bool AgentLoginChangedEvent::parse(const std::string& xml)
{
    readDocument(xml, [this](xmlXPathContextPtr context) {
        AgentRowReader::readRows(
            context, "/AgentLoginChangeEvent", "/AgentLoginChangeEvent/agentStateEntry",
            [this](xmlXPathObjectPtr rows, int i) { m_params.push_back(parseAgentRoleEntry(rows, i)); });
    });
    return true;
}
