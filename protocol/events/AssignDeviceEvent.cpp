#include "protocol/events/AssignDeviceEvent.h"

#include "protocol/connector/XmlDocHolder.h"
#include "protocol/connector/XmlHelpers.h"
#include "protocol/connector/XPathContextHolder.h"

bool AssignDeviceEvent::parse(const std::string& xml)
{
    XmlDocHolder doc(xml);
    if (!doc) {
        return true;
    }
    XPathContextHolder context(doc);
    if (!context) {
        return true;
    }
    m_params.deviceID = xpathValue("/AssignDeviceInfo/deviceID", context.get());
    if (!m_params.deviceID.empty()) {
        m_params.type = xpathAttribute("/AssignDeviceInfo/deviceID", "type", context.get());
    }
    return true;
}
