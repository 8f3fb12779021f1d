/*
 * Turns contact nodes into records. The list reader runs the record reader on each contact, so a
 * contact has the same fields whether it comes in a list or alone.
 */
#include "protocol/events/Buddyparse.h"

#include "protocol/xml/XmlHelpers.h"

#include <cstring>

std::vector<_BuddyRecord> readBuddyList(xmlXPathObjectPtr result)
{
    std::vector<_BuddyRecord> contacts;
    // Guards the access to nodeTab[0] below; no match gives an empty list.
    if (!result || xmlXPathNodeSetIsEmpty(result->nodesetval)) {
        return contacts;
    }
    const xmlNode* list = result->nodesetval->nodeTab[0];
    for (const xmlNode* child = list->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            contacts.push_back(readBuddyRecord(child));
        }
    }
    return contacts;
}

_BuddyRecord readBuddyRecord(const xmlNode* contact)
{
    _BuddyRecord record;
    // A null contact gives a record of defaults, not an error.
    if (!contact) {
        return record;
    }
    record.jid = nodeAttribute(contact, "jid");
    record.name = nodeAttribute(contact, "name");
    record.phone = nodeAttribute(contact, "phone");
    record.presence = nodeAttribute(contact, "presence");
    for (const xmlNode* child = contact->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE &&
            std::strcmp(reinterpret_cast<const char*>(child->name), "presenceNote") == 0) {
            // Each further note overwrites the one before it.
            record.presenceNote = fromUtf8(nodeText(child));
        }
    }
    return record;
}
