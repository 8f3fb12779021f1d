#include "protocol/events/ServiceInitiatedEvent.h"

#include "protocol/events/CallEventReader.h"

bool ServiceInitiatedEvent::parse(const std::string& xml)
{
    return CallEventReader::readFixedPaths(
        xml, "/ServiceInitiatedEvent/monitorCrossRefID", m_params.monitorCrossRefID,
        {{"/ServiceInitiatedEvent/initiatedConnection/callID", &m_params.callID},
         {"/ServiceInitiatedEvent/initiatedConnection/deviceID", &m_params.deviceID},
         {"/ServiceInitiatedEvent/initiatingDevice/deviceIdentifier", &m_params.initiatingDevice},
         {"/ServiceInitiatedEvent/cause", &m_params.cause}});
}
