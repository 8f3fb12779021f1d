/*
 * Turns nodes of an XPath result into agent role entries and agent rights records. Both readers
 * pick the node by index, walk its child elements and match them by name, so the order of the
 * children does not matter and a repeated one overwrites the earlier value. Rights that
 * parseAgentInfoEntry() does not know itself go on to parseAgentPermission().
 */
#include "protocol/events/AgentRecordReaders.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"

#include <cstring>

namespace {

// Null for a missing result, an empty node set or an index outside 0 to nodeNr - 1, so callers
// need only one check.
xmlNodePtr nodeAt(xmlXPathObjectPtr result, int32_t index)
{
    if (!result || !result->nodesetval || index < 0 || index >= result->nodesetval->nodeNr)
        return nullptr;
    return result->nodesetval->nodeTab[index];
}

bool named(const xmlNode* node, const char* name)
{
    return node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

} // namespace

AgentRoleEntry parseAgentRoleEntry(xmlXPathObjectPtr result, int32_t index)
{
    AgentRoleEntry entry;
    xmlNodePtr node = nodeAt(result, index);
    if (!node)
        return entry;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        // Children also include text nodes, such as the whitespace between elements.
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (named(child, "roleId"))
            entry.roleId = nodeText(child);
        else if (named(child, "roleExt"))
            entry.roleExt = nodeText(child);
        else if (named(child, "roleName"))
            entry.roleName = nodeText(child);
        else if (named(child, "roleType"))
            entry.roleType = callGroupTypeFromString(nodeText(child));
        else if (named(child, "loggedOnState"))
            entry.loggedOnState = nodeText(child) == "true";
        else if (named(child, "loginAvailable"))
            entry.loginAvailable = nodeText(child) == "true";
    }
    return entry;
}

// Writes into the caller's record and leaves fields without a child element as they were. A
// missing node changes nothing and still gives true.
bool parseAgentInfoEntry(xmlXPathObjectPtr result, int32_t index, AgentInfoParams& record)
{
    xmlNodePtr node = nodeAt(result, index);
    if (!node)
        return true;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (named(child, "roleId"))
            record.roleId = nodeText(child);
        else if (named(child, "enabled"))
            record.enabled = nodeText(child) == "true";
        else if (named(child, "mailboxAccess"))
            record.mailboxAccess = nodeText(child) == "true";
        else if (named(child, "recordingAccess"))
            record.recordingAccess = nodeText(child) == "true";
        else
            parseAgentPermission(child, &record);
    }
    return true;
}

// False only for a null argument; an element with an unknown name is ignored and still gives true.
bool parseAgentPermission(const xmlNode* node, AgentInfoParams* record)
{
    if (!node || !record)
        return false;
    if (named(node, "isSupervisor"))
        record->isSupervisor = nodeText(node) == "true";
    else if (named(node, "canCall"))
        record->canCall = nodeText(node) == "true";
    else if (named(node, "canChat"))
        record->canChat = nodeText(node) == "true";
    else if (named(node, "priority"))
        record->priority = parseIntAtoi(nodeText(node));
    return true;
}
