/*
 * Replaces the stored list as a whole; a document with another root empties it.
 */
#include "protocol/events/BuddiesEvent.h"

#include "protocol/xml/XPathObjectHolder.h"

bool BuddiesEvent::parse(const std::string& xml)
{
    return readDocument(xml, [this](xmlXPathContextPtr context) {
        XPathObjectHolder list("/contactList", context);
        m_contacts = readBuddyList(list.get());
    });
}
