/*
 * Reads the parked call through a ParkInfo built for this event's root, then hands its six fields
 * to m_params.
 */
#include "protocol/events/ParkAddedEvent.h"

bool ParkAddedEvent::parse(const std::string& xml)
{
    m_info = ParkInfo(xml, "/ParkAddedEvent/");
    m_params = m_info.fields();
    return true;
}
