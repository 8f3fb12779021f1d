#include "protocol/events/EventParser.h"

#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XPathContextHolder.h"

bool EventParser::readDocument(const std::string& xml, const std::function<void(xmlXPathContextPtr)>& read)
{
    XmlDocHolder doc(xml);
    if (!doc) {
        return false;
    }
    XPathContextHolder context(doc);
    if (!context) {
        return false;
    }
    read(context.get());
    return true;
}
