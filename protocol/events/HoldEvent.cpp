#include "protocol/events/HoldEvent.h"

#include "protocol/events/CallEventReader.h"

bool HoldEvent::parse(const std::string& xml)
{
    return CallEventReader::readFixedPaths(xml, "//monitorCrossRefID", m_params.monitorCrossRefID,
                                           {{"//heldConnection/callID", &m_params.callID},
                                            {"//heldConnection/deviceID", &m_params.deviceID},
                                            {"//holdingDevice/deviceIdentifier", &m_params.holdingDevice},
                                            {"//cause", &m_params.cause}},
                                           [this](xmlXPathContextPtr context) {
                                               CallEventReader::readCallStateTail(
                                                   context, m_params.state, m_params.direction, m_params.cmdsAllowed,
                                                   m_params.callTypeFlags);
                                           });
}
