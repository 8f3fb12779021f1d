/*
 * Takes an edited message's text from its acknowledgement; written out as XML it is an empty
 * string.
 */
#include "protocol/events/EditedImContext.h"

#include "protocol/xml/XmlHelpers.h"

std::string EditedImContext::toXml() const
{
    return std::string();
}

void EditedImContext::parseAck(xmlXPathContextPtr context)
{
    text = xpathValue("/messageAck/text", context);
}
