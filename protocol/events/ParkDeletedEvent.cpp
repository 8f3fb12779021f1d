#include "protocol/events/ParkDeletedEvent.h"

bool ParkDeletedEvent::parse(const std::string& xml)
{
    return readFieldTable(xml, "/ParkDeletedEvent/", {{"channelId", &m_params.channelId}});
}
