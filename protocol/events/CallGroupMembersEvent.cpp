/*
 * Collects an agent's children, in whatever order they come, into one member; a repeated element
 * overwrites the earlier value.
 */
#include "protocol/events/CallGroupMembersEvent.h"

#include "protocol/xml/XmlHelpers.h"

void CallGroupMembersEvent::readMember(const xmlNode* agent)
{
    CallGroupMember member;
    for (const xmlNode* child = agent ? agent->children : nullptr; child; child = child->next) {
        if (isElementNamed(child, "userId")) {
            member.userId = nodeText(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            // The result can be ignored: both arguments are non-null here.
            parseCallGroupMemberPermissions(child, &member);
        }
    }
    // Also an "Agent" without "userId": the server's list as sent.
    data()->members.push_back(std::move(member));
}
