#include "protocol/events/ParkedEvent.h"

#include "protocol/events/CallEventReader.h"

bool ParkedEvent::parse(const std::string& xml)
{
    bool parsed = false;
    const bool monitorRead = CallEventReader::readFixedPaths(
        xml, "/callParkInfo/monitorCrossRefID", m_params.monitorCrossRefID,
        {{"/callParkInfo/parkID", &m_params.parkID}}, [&parsed](xmlXPathContextPtr) { parsed = true; });
    if (!parsed) {
        return true;
    }
    return monitorRead && !m_params.parkID.empty();
}
