/*
 * Reads the group id and walks the agents of a call-group event, handing each one to a callback
 * from the leaf class, which appends to its own record during the walk. The permission parser
 * serves leaves that keep whole members.
 */
#include "protocol/events/CallGroupEventParserBase.h"

#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

// Agents are handed over even when the group id is empty, so false does not mean that nothing was
// appended.
bool AbstractCallGroupMembersEvent::readCallGroup(const std::string& xml, std::string& groupId,
                                                  const std::function<void(const xmlNode*)>& readMember)
{
    const XmlDocument document(xml);
    if (document) {
        groupId = xpathValue("//groupId", document.xpathContext());
        const XPathObjectHolder agents("//Agents/Agent", document.context());
        for (int i = 0; i < agents.nodeCount(); ++i) {
            readMember(agents.node(i));
        }
    }
    return !groupId.empty();
}

bool parseCallGroupMemberPermissions(const xmlNode* element, CallGroupMember* member)
{
    if (!element || !member) {
        return false;
    }
    // The flags are true for the exact text "true"; "TRUE" or "1" gives false.
    if (isElementNamed(element, "isSupervisor")) {
        member->isSupervisor = nodeText(element) == "true";
    } else if (isElementNamed(element, "priority")) {
        member->priority = parseIntAtoi(nodeText(element));
    } else if (isElementNamed(element, "canCall")) {
        member->canCall = nodeText(element) == "true";
    } else if (isElementNamed(element, "canChat")) {
        member->canChat = nodeText(element) == "true";
    }
    return true;
}
