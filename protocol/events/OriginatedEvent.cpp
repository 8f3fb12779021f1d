#include "protocol/events/OriginatedEvent.h"

#include "protocol/events/CallEventReader.h"

bool OriginatedEvent::parse(const std::string& xml)
{
    return CallEventReader::readFixedPaths(
        xml, "/OriginatedEvent/monitorCrossRefID", m_params.monitorCrossRefID,
        {{"/OriginatedEvent/originatedConnection/callID", &m_params.callID},
         {"/OriginatedEvent/originatedConnection/deviceID", &m_params.deviceID},
         {"/OriginatedEvent/callingDevice/deviceIdentifier", &m_params.callingDevice},
         {"/OriginatedEvent/calledDevice/deviceIdentifier", &m_params.calledDevice},
         {"/OriginatedEvent/cause", &m_params.cause}});
}
