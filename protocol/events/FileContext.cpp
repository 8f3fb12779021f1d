/*
 * Reads a file element's size and deletion mark; it writes no XML.
 */
#include "protocol/events/FileContext.h"

#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"

std::string FileContext::toXml() const
{
    return std::string();
}

void FileContext::parseNode(xmlNodePtr node)
{
    if (!node)
        return;
    contentSize = parseIntAtoi(nodeAttribute(node, "contentSize"));
    // Exact match: "TRUE" or "1" gives false.
    deleted = nodeAttribute(node, "deleted") == "true";
}
