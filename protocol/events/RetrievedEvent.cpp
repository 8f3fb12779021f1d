#include "protocol/events/RetrievedEvent.h"

#include "protocol/events/CallEventReader.h"

bool RetrievedEvent::parse(const std::string& xml)
{
    return CallEventReader::readFixedPaths(xml, "//monitorCrossRefID", m_params.monitorCrossRefID,
                                           {{"//retrievedConnection/callID", &m_params.callID},
                                            {"//retrievedConnection/deviceID", &m_params.deviceID},
                                            {"//retrievingDevice/deviceIdentifier", &m_params.retrievingDevice},
                                            {"//cause", &m_params.cause}},
                                           [this](xmlXPathContextPtr context) {
                                               CallEventReader::readCallStateTail(
                                                   context, m_params.state, m_params.direction, m_params.cmdsAllowed,
                                                   m_params.callTypeFlags);
                                           });
}
