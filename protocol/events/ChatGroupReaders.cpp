/*
 * Turns libxml2 nodes into plain records for chat groups, their screen-sharing sessions and
 * WcReply lists. parseImGroup walks the element children of one selected node and hands each to
 * readGroupChild, which stores it by tag name; a nested screenSharing element goes on to
 * parseScreenSharingSession. parseWcGroupReplies starts from an XPath context instead and runs its
 * own queries. The readers keep no state between calls, and what they return is a record by value,
 * not a pointer into the tree.
 */
#include "protocol/events/ChatGroupReaders.h"

#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <cstring>

namespace {

// Looks at direct children only and returns the first match in document order, or null when there
// is none. The type test is needed because text and comment nodes sit in the same sibling list.
const xmlNode* firstChild(const xmlNode* element, const char* name)
{
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(child->name), name) == 0) {
            return child;
        }
    }
    return nullptr;
}

// The tag name picks either a string field, filled by the one assignment at the end, or a field
// converted in its own branch. Unknown names are skipped, and a repeated element overwrites the
// earlier value.
void readGroupChild(const xmlNode* child, ImGroupInfo& group)
{
    const char* name = reinterpret_cast<const char*>(child->name);
    auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
    std::string* text = nullptr;
    if (is("groupId")) {
        text = &group.groupId;
    } else if (is("ownerId")) {
        text = &group.ownerId;
    } else if (is("name")) {
        text = &group.name;
    } else if (is("groupNodeDomain")) {
        text = &group.groupNodeDomain;
    } else if (is("conferenceAccessId")) {
        text = &group.conferenceAccessId;
    } else if (is("conferenceOwnerId")) {
        text = &group.conferenceOwnerId;
    } else if (is("conferenceId")) {
        text = &group.conferenceId;
    } else if (is("videoRoomId")) {
        text = &group.videoRoomId;
    } else if (is("private")) {
        // Only the exact text "true" sets the flag, so "TRUE" or "1" gives false. The same holds
        // for buddy and notify.
        group.privateGroup = nodeText(child) == "true";
    } else if (is("buddy")) {
        group.buddy = nodeText(child) == "true";
    } else if (is("notify")) {
        group.notify = nodeText(child) == "true";
    } else if (is("groupType")) {
        group.confGroup = isConfGroup(nodeText(child));
    } else if (is("groupNode")) {
        group.groupNode = parseIntAtoi(nodeText(child));
    } else if (is("lowBitrate")) {
        group.lowBitrate = readBitrate(nodeText(child));
    } else if (is("midBitrate")) {
        group.midBitrate = readBitrate(nodeText(child));
    } else if (is("highBitrate")) {
        group.highBitrate = readBitrate(nodeText(child));
    } else if (is("screenSharing")) {
        group.screenSharing = parseScreenSharingSession(child);
    }
    if (text) {
        *text = nodeText(child);
    }
}

} // namespace

int32_t readBitrate(const std::string& text)
{
    return parseIntAtoi(text);
}

ImGroupInfo parseImGroup(xmlXPathObjectPtr groups, int index)
{
    ImGroupInfo group;
    // With two selected nodes, indexes 0 and 1 pass, while 2 or -1 returns the default group.
    if (!groups || !groups->nodesetval || index < 0 || index >= groups->nodesetval->nodeNr) {
        return group;
    }
    const xmlNode* node = groups->nodesetval->nodeTab[index];
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            readGroupChild(child, group);
        }
    }
    return group;
}

ScreenSharingSessionInfo parseScreenSharingSession(const xmlNode* element)
{
    ScreenSharingSessionInfo session;
    if (!element) {
        return session;
    }
    session.sessionId = nodeText(firstChild(element, "sessionId"));
    // The id decides whether there is a session at all: without it the other children are ignored
    // even when present.
    if (session.sessionId.empty()) {
        return session;
    }
    session.presenterId = nodeText(firstChild(element, "presenterId"));
    // Read as every other presenterNode is: atoi's rules, saturating.
    session.presenterNode = parseIntAtoi(nodeText(firstChild(element, "presenterNode")));
    session.presenterNodeDomain = nodeText(firstChild(element, "presenterNodeDomain"));
    if (const xmlNode* web = firstChild(element, "webParams")) {
        session.endpointId = nodeText(firstChild(web, "endpointId"));
        session.pipelineId = nodeText(firstChild(web, "pipelineId"));
    }
    return session;
}

WcGroupsReplies parseWcGroupReplies(xmlXPathContextPtr context, const std::string& rootName)
{
    WcGroupsReplies result;
    const std::string path = "/" + rootName;
    // For a rootName of "Foo" this reads the groupId attribute of /Foo, and the query below
    // selects /Foo/WcReply.
    result.groupId = xpathAttribute(path.c_str(), "groupId", context);
    // The selected elements only: the text between them is no reply.
    XPathObjectHolder replies(path + "/WcReply", context);
    for (int i = 0; i < replies.nodeCount(); ++i) {
        const xmlNode* reply = replies.node(i);
        result.replies.push_back({nodeAttribute(reply, "name"), nodeAttribute(reply, "text")});
    }
    return result;
}

bool isConfGroup(const std::string& groupType)
{
    return groupType == "ConfGroup";
}
