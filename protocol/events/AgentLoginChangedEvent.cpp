#include "protocol/events/AgentLoginChangedEvent.h"

#include "protocol/connector/AgentRecordReaders.h"
#include "protocol/events/AgentRowReader.h"

bool AgentLoginChangedEvent::parse(const std::string& xml)
{
    AgentRowReader::readRows(
        xml, "/AgentLoginChangeEvent", "/AgentLoginChangeEvent/agentStateEntry",
        [this](xmlXPathObjectPtr rows, int i) { m_params.push_back(parseAgentRoleEntry(rows, i)); });
    return true;
}
