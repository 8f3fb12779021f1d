#pragma once

#include "protocol/events/DirectoryEventParams.h"
#include "protocol/events/EventParser.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <vector>

// Base of the contact-list events.
class Buddyparse : public EventParser
{
};

// One record per element child of the first element result selects, in
// document order, whatever the child's name; line breaks and comments
// between the contacts are no contacts.
std::vector<_BuddyRecord> readBuddyList(xmlXPathObjectPtr result);
// The contact's attributes and the text of its last "presenceNote" child.
_BuddyRecord readBuddyRecord(const xmlNode* contact);
