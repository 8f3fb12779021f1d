/*
 * Gathers one login status per agent and appends it after the loop, so children may come in either
 * order and an agent with no matching child still adds a default status.
 */
#include "protocol/events/CallGroupMembersStatusEvent.h"

#include "protocol/xml/XmlHelpers.h"

void CallGroupMembersStatusEvent::readMember(const xmlNode* agent)
{
    CallGroupMemberStatus status;
    for (const xmlNode* child = agent ? agent->children : nullptr; child; child = child->next) {
        if (isElementNamed(child, "userId")) {
            status.userId = nodeText(child);
        } else if (isElementNamed(child, "loggedIn")) {
            status.loggedIn = nodeText(child) == "true";
        }
    }
    data()->members.push_back(std::move(status));
}
