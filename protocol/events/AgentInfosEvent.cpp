/*
 * Appends one rights record to the list for each "agentInfo" row that readRows() hands over.
 */
#include "protocol/events/AgentInfosEvent.h"

#include "protocol/events/AgentRecordReaders.h"
#include "protocol/events/AgentRowReader.h"

bool AgentInfosEvent::parse(const std::string& xml)
{
    readDocument(xml, [this](xmlXPathContextPtr context) {
        AgentRowReader::readRows(context, "/AgentsInfoEvent", "/AgentsInfoEvent/agentInfo",
                                 [this](xmlXPathObjectPtr rows, int i) {
                                     // Fresh for each row: parseAgentInfoEntry() sets only the
                                     // fields present, so a reused record would carry over old
                                     // values.
                                     AgentInfoParams info;
                                     parseAgentInfoEntry(rows, i, info);
                                     m_params.push_back(info);
                                 });
    });
    return true;
}
