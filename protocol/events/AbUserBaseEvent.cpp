/*
 * Reads one address-book entry in two parts: the table maps child elements to AbEntry members by
 * text, number or flag readers, while beforeFields() takes the attributes of the entry element
 * itself. The status and client attributes are converted to masks.
 */
#include "protocol/events/AbUserBaseEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/XmlHelpers.h"

// In the order of their paths, as the server's field tables read them.
const AbUserBaseEvent::Field AbUserBaseEvent::fields[] = {
    {"businessPhone", readText<&AbEntry::businessPhone>},
    {"cellPhone", readText<&AbEntry::cellPhone>},
    {"did", readText<&AbEntry::did>},
    {"email", readText<&AbEntry::email>},
    {"exchangeId", readText<&AbEntry::exchangeId>},
    {"firstName", readText<&AbEntry::firstName>},
    {"homePhone", readText<&AbEntry::homePhone>},
    {"homeSystem", readNumber<&AbEntry::homeSystem>},
    {"image", readText<&AbEntry::image>},
    {"isBuddy", readFlag<&AbEntry::isBuddy>},
    {"lastName", readText<&AbEntry::lastName>},
    {"profileId", readText<&AbEntry::profileId>},
};

// The base is constructed before m_name, so the path is built from the parameter.
AbUserBaseEvent::AbUserBaseEvent(const std::string& name)
    : RecordEvent(eventRootPath(name, true) + "abentry/", fields)
    , m_name(name)
{}

void AbUserBaseEvent::beforeFields(xmlXPathContextPtr context)
{
    std::string entry = rootPath();
    // Drops the trailing slash, as in "abentry/" to "abentry": the path must name the element to
    // read its attributes.
    entry.pop_back();
    const char* path = entry.c_str();
    m_params.jid = xpathAttribute(path, "jid", context);
    m_params.presence = xpathAttribute(path, "presence", context);
    m_params.presenceNote = xpathAttribute(path, "presenceNote", context);
    m_params.velkStatus = userStatusMask(xpathAttribute(path, "velkStatus", context));
    m_params.clients = clientKindMask(xpathAttribute(path, "clients", context));
}
