#include "protocol/events/EventParser.h"

#include "protocol/connector/XmlDocHolder.h"
#include "protocol/connector/XmlHelpers.h"
#include "protocol/connector/XPathContextHolder.h"

void EventParser::parseAttributes(xmlXPathContextPtr&) {}

bool EventParser::readFieldTable(const std::string& xml, const std::string& rootPath, const FieldTable& table)
{
    XmlDocHolder doc(xml);
    if (!doc) {
        return true;
    }
    XPathContextHolder context(doc);
    if (!context) {
        return true;
    }
    xmlXPathContextPtr raw = context.get();
    parseAttributes(raw);
    for (const auto& entry : table) {
        const std::string path = rootPath + entry.first;
        std::string text = xpathValue(path.c_str(), context.get());
        if (!text.empty() && entry.second) {
            *entry.second = std::move(text);
        }
    }
    return true;
}

std::string EventParser::withEventSuffix(const std::string& stem)
{
    return stem + "Event";
}
