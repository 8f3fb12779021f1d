#include "protocol/events/ConnectionClearedEvent.h"

#include "protocol/events/CallEventReader.h"

bool ConnectionClearedEvent::parse(const std::string& xml)
{
    return CallEventReader::readFixedPaths(
        xml, "/ConnectionClearedEvent/monitorCrossRefID", m_params.monitorCrossRefID,
        {{"/ConnectionClearedEvent/droppedConnection/callID", &m_params.callID},
         {"/ConnectionClearedEvent/droppedConnection/deviceID", &m_params.deviceID},
         {"/ConnectionClearedEvent/releasingDevice/deviceIdentifier", &m_params.releasingDevice},
         {"/ConnectionClearedEvent/cause", &m_params.cause}});
}
