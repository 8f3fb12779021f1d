#include "protocol/events/AgentStatusEvent.h"

namespace {

// The words the application shows; "NotAvaliable" is the server's spelling.
std::string statusForWord(const std::string& word)
{
    if (word == "LoggedOff") {
        return "LoggedOut";
    }
    if (word == "Ready") {
        return "Available";
    }
    if (word == "NotReady") {
        return "NotAvaliable";
    }
    if (word == "WorkingAfterCall") {
        return "WrapUp";
    }
    return word;
}

} // namespace

bool AgentStatusEvent::parseStatus(const std::string& xml, const std::string& word)
{
    m_params.status = statusForWord(word);
    return readFieldTable(
        xml, "/Agent" + word + "Event/",
        {{"monitorCrossRefID", &m_params.monitorCrossRefID}, {"agentDevice/deviceIdentifier", &m_params.agentDevice}});
}
