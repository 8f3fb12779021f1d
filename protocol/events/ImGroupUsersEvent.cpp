/*
 * Reads the counts and group id from the root's attributes, then walks the root's children to
 * collect the members.
 */
#include "protocol/events/ImGroupUsersEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <cstring>

// The order matters: readUsers tests rowCount, so that row must be read before the last one. The
// empty path of the last row stands for the root element itself.
const ImGroupUsersEvent::Field ImGroupUsersEvent::fields[] = {
    {"/@rowCount", readNumber<&ImGroupUsersParams::rowCount>},
    {"/@totalCount", readNumber<&ImGroupUsersParams::totalCount>},
    {"/@groupId", readText<&ImGroupUsersParams::groupId>},
    {"", readUsers}};

ImGroupUsersEvent::ImGroupUsersEvent()
    : RecordEvent("/ImGroupUsersEvent", fields, Order::Listed)
{}

bool ImGroupUsersEvent::readUsers(ImGroupUsersParams& record, const char* path, xmlXPathContextPtr context)
{
    // The count is only a gate: with rowCount 1 and three "userId" children, three members are
    // stored.
    if (record.rowCount <= 0) {
        return false;
    }
    XPathObjectHolder root(path, context);
    const xmlNode* list = root.node(0);
    if (!list) {
        return false;
    }
    for (const xmlNode* child = list->children; child; child = child->next) {
        // Whitespace between elements shows up as text nodes in libxml2, so the node type is
        // checked before the name.
        if (child->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(child->name), "userId") != 0) {
            continue;
        }
        ImGroupUserInfo user;
        user.userId = nodeText(child);
        user.userName = nodeAttribute(child, "userName");
        user.userType = chatKindFromString(nodeAttribute(child, "userType"));
        user.acceptStatus = inviteStateFromString(nodeAttribute(child, "acceptStatus"));
        record.users.push_back(std::move(user));
    }
    return true;
}
