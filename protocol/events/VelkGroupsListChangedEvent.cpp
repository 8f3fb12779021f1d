/*
 * Reads the user's own group id and the list of groups from a document. parse() replaces its whole
 * record with what readVelkGroups() returns, and that function calls readVelkGroup() for each row
 * it accepts. The root path is a parameter, so the same reading works for another root with this
 * layout.
 */
#include "protocol/events/VelkGroupsListChangedEvent.h"

#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <algorithm>
#include <cstring>

bool VelkGroupsListChangedEvent::parse(const std::string& xml)
{
    readDocument(
        xml, [this](xmlXPathContextPtr context) { m_params = readVelkGroups(context, "/VELKGroupsListChangedEvent"); });
    return true;
}

VelkGroupsListChangedParams readVelkGroups(xmlXPathContextPtr context, const std::string& rootPath)
{
    VelkGroupsListChangedParams params;
    params.myVelkGroupId = parseIntAtoi(xpathValue((rootPath + "/myVELKGroupId").c_str(), context));
    const std::string rowCount = xpathAttribute((rootPath + "/VELKGroups").c_str(), "rowCount", context);
    // Without a row count no group is read, even when some are present; the own group's id is
    // still returned.
    if (rowCount.empty()) {
        return params;
    }
    XPathObjectHolder rows(rootPath + "/VELKGroups/VELKGroup", context);
    // The count comes from the server: it bounds the list, never pads it.
    const int count = std::min(parseIntAtoi(rowCount), rows.nodeCount());
    // A rowCount of 10 with 4 groups present reads 4, and a negative one reads none.
    for (int i = 0; i < count; ++i) {
        params.groups.push_back(readVelkGroup(rows.get(), i));
    }
    return params;
}

VelkGroup readVelkGroup(xmlXPathObjectPtr nodes, int index)
{
    VelkGroup group;
    // Covers a missing node set and an index outside it, so the access to nodeTab below stays in
    // range.
    if (!nodes || xmlXPathNodeSetIsEmpty(nodes->nodesetval) || index < 0 || index >= nodes->nodesetval->nodeNr) {
        return group;
    }
    for (const xmlNode* child = nodes->nodesetval->nodeTab[index]->children; child; child = child->next) {
        // White space between elements shows up as text nodes among the children.
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const char* name = reinterpret_cast<const char*>(child->name);
        if (std::strcmp(name, "id") == 0) {
            group.id = parseIntAtoi(nodeText(child));
        } else if (std::strcmp(name, "name") == 0) {
            group.name = nodeText(child);
        } else if (std::strcmp(name, "address") == 0) {
            group.address = nodeText(child);
        }
    }
    return group;
}
