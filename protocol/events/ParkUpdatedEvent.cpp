/*
 * Reads the changed call through a ParkInfo built for this event's root, then hands its six fields
 * to m_params.
 */
#include "protocol/events/ParkUpdatedEvent.h"

bool ParkUpdatedEvent::parse(const std::string& xml)
{
    m_info = ParkInfo(xml, "/ParkUpdatedEvent/");
    m_params = m_info.fields();
    return true;
}
