/*
 * Appends user ids to the record: an agent without a userId adds nothing, one with two adds two.
 */
#include "protocol/events/CallGroupMembersDeletedEvent.h"

#include "protocol/xml/XmlHelpers.h"

void CallGroupMembersDeletedEvent::readMember(const xmlNode* agent)
{
    for (const xmlNode* child = agent ? agent->children : nullptr; child; child = child->next) {
        if (isElementNamed(child, "userId")) {
            data()->members.push_back(nodeText(child));
        }
    }
}
