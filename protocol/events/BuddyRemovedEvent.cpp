/*
 * Takes the jid attribute of the removeContact root as the event's whole result.
 */
#include "protocol/events/BuddyRemovedEvent.h"

#include "protocol/xml/XmlHelpers.h"

bool BuddyRemovedEvent::parse(const std::string& xml)
{
    return readDocument(
        xml, [this](xmlXPathContextPtr context) { m_jid = xpathAttribute("/removeContact", "jid", context); });
}
