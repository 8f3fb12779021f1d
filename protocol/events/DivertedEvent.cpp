#include "protocol/events/DivertedEvent.h"

#include "protocol/events/CallEventReader.h"

bool DivertedEvent::parse(const std::string& xml)
{
    return CallEventReader::readFixedPaths(
        xml, "/DivertedEvent/monitorCrossRefID", m_params.monitorCrossRefID,
        {{"/DivertedEvent/connection/callID", &m_params.callID},
         {"/DivertedEvent/connection/deviceID", &m_params.deviceID},
         {"/DivertedEvent/divertingDevice/deviceIdentifier", &m_params.divertingDevice},
         {"/DivertedEvent/newDestination/deviceIdentifier", &m_params.newDestination},
         {"/DivertedEvent/cause", &m_params.cause}});
}
