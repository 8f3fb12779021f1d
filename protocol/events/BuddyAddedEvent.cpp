/*
 * Turns the root contact node into the record, which is assigned only when that node was found.
 */
#include "protocol/events/BuddyAddedEvent.h"

#include "protocol/xml/XPathObjectHolder.h"

bool BuddyAddedEvent::parse(const std::string& xml)
{
    return readDocument(xml, [this](xmlXPathContextPtr context) {
        XPathObjectHolder contact("/contact", context);
        if (const xmlNode* node = contact.node(0)) {
            m_contact = readBuddyRecord(node);
        }
    });
}
