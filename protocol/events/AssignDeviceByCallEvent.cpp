#include "protocol/events/AssignDeviceByCallEvent.h"

#include "protocol/connector/XmlHelpers.h"

bool AssignDeviceByCallEvent::parse(const std::string& xml)
{
    std::string success;
    const bool ok = readFieldTable(xml, eventRootPath("AssignDeviceByCall", true),
                                   {{"deviceID", &m_params.deviceID}, {"success", &success}});
    if (!success.empty()) {
        m_params.success = success == "true";
    }
    return ok;
}
