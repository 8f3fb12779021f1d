/*
 * Parses XML text and lends the caller's function an XPath context on it.
 */
#include "protocol/events/EventParser.h"

#include "protocol/xml/XmlDocument.h"

bool EventParser::readDocument(const std::string& xml, const std::function<void(xmlXPathContextPtr)>& read)
{
    // The document is a local, so read must not keep the context after it returns.
    const XmlDocument document(xml);
    if (!document) {
        return false;
    }
    read(document.xpathContext());
    return true;
}
