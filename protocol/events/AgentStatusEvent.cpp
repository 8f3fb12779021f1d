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

// In ascending byte order, as these events have always read them.
const AgentStatusEvent::Field AgentStatusEvent::fields[] = {
    {"agentDevice/deviceIdentifier", readText<&_AgentStatus::agentDevice>},
    {"monitorCrossRefID", readText<&_AgentStatus::monitorCrossRefID>}};

AgentStatusEvent::AgentStatusEvent(const std::string& word)
    : RecordEvent("/Agent" + word + "Event/", fields)
{
    m_params.status = statusForWord(word);
}
