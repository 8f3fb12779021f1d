/*
 * Writes and reads the web-chat fields on top of the base class's: innerXml and parseNode let
 * ExtWebInfo handle its part first, then add four children. An acknowledgement is read by absolute
 * paths instead, without the base reader.
 */
#include "protocol/events/WcInfo.h"

#include "protocol/xml/XmlHelpers.h"

std::string WcInfo::toXml() const
{
    return wrapped("webchat");
}

std::string WcInfo::innerXml() const
{
    std::string out = ExtWebInfo::innerXml();
    appendField(out, "callGroupName", callGroupName);
    appendField(out, "callGroupId", callGroupId);
    appendField(out, "cid", cid);
    appendField(out, "page", page);
    return out;
}

void WcInfo::parseNode(xmlNodePtr node)
{
    // A null or childless node leaves the object as it was.
    if (!node || !node->children)
        return;
    ExtWebInfo::parseNode(node);
    readChild(node, "callGroupName", callGroupName);
    readChild(node, "callGroupId", callGroupId);
    readChild(node, "cid", cid);
    readChild(node, "page", page);
}

void WcInfo::parseAck(xmlXPathContextPtr context)
{
    // These paths match only under a "messageAck" root.
    callGroupName = xpathValue("/messageAck/webchat/callGroupName", context);
    callGroupId = xpathValue("/messageAck/webchat/callGroupId", context);
    name = xpathValue("/messageAck/webchat/name", context);
    cid = xpathValue("/messageAck/webchat/cid", context);
    page = xpathValue("/messageAck/webchat/page", context);
    roomId = xpathValue("/messageAck/webchat/roomId", context);
}
