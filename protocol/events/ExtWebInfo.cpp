/*
 * Writes and reads a room's id and name: toXml() nests the escaped fields in one element,
 * parseNode() takes them from a node's children and parseAck() from fixed paths in an
 * acknowledgement.
 */
#include "protocol/events/ExtWebInfo.h"

#include "protocol/xml/XmlHelpers.h"

void ExtWebInfo::appendField(std::string& out, const char* element, const std::string& value)
{
    // Escaped here and not in wrapped(), whose content is already markup that a second pass would
    // spoil.
    appendElement(out, element, escapeXml(value));
}

void ExtWebInfo::readChild(xmlNodePtr node, const char* element, std::string& field)
{
    // A missing element leaves the field's earlier value.
    if (const xmlNodePtr child = findElementByName(node->children, element))
        field = nodeText(child);
}

std::string ExtWebInfo::wrapped(const char* element) const
{
    std::string out;
    appendElement(out, element, innerXml());
    return out;
}

std::string ExtWebInfo::toXml() const
{
    return wrapped("extWeb");
}

std::string ExtWebInfo::innerXml() const
{
    std::string out;
    appendField(out, "roomId", roomId);
    appendField(out, "name", name);
    return out;
}

void ExtWebInfo::parseNode(xmlNodePtr node)
{
    if (!node || !node->children)
        return;
    readChild(node, "roomId", roomId);
    readChild(node, "name", name);
}

void ExtWebInfo::parseAck(xmlXPathContextPtr context)
{
    roomId = xpathValue("/messageAck/extWeb/roomId", context);
    name = xpathValue("/messageAck/extWeb/name", context);
}
