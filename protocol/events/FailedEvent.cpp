#include "protocol/events/FailedEvent.h"

#include "protocol/events/CallEventReader.h"

bool FailedEvent::parse(const std::string& xml)
{
    return CallEventReader::readFixedPaths(xml, "/FailedEvent/monitorCrossRefID", m_params.monitorCrossRefID,
                                           {{"/FailedEvent/failedConnection/callID", &m_params.callID},
                                            {"/FailedEvent/failedConnection/deviceID", &m_params.deviceID},
                                            {"/FailedEvent/callingDevice/deviceIdentifier", &m_params.callingDevice},
                                            {"/FailedEvent/calledDevice/deviceIdentifier", &m_params.calledDevice},
                                            {"/FailedEvent/cause", &m_params.cause}});
}
