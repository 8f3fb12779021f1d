#include "protocol/events/NetworkReachedEvent.h"

#include "protocol/events/CallEventReader.h"

bool NetworkReachedEvent::parse(const std::string& xml)
{
    return CallEventReader::readFixedPaths(
        xml, "/NetworkReachedEvent/monitorCrossRefID", m_params.monitorCrossRefID,
        {{"/NetworkReachedEvent/outboundConnection/callID", &m_params.callID},
         {"/NetworkReachedEvent/outboundConnection/deviceID", &m_params.deviceID},
         {"/NetworkReachedEvent/networkInterfaceUsed/deviceIdentifier", &m_params.networkInterfaceUsed},
         {"/NetworkReachedEvent/callingDevice/deviceIdentifier", &m_params.callingDevice},
         {"/NetworkReachedEvent/calledDevice/deviceIdentifier", &m_params.calledDevice},
         {"/NetworkReachedEvent/cause", &m_params.cause}});
}
