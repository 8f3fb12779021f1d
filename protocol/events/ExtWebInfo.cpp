#include "protocol/events/ExtWebInfo.h"

#include "protocol/xml/XmlHelpers.h"

namespace {

// Characters XML 1.0 cannot hold at all, even as references.
bool xmlChar(wchar_t c)
{
    const auto u = static_cast<char32_t>(c);
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

// Users may put any bytes into a field: broken UTF-8 and characters XML
// cannot carry become U+FFFD or a blank, so the result always parses.
std::string writableText(const std::string& value)
{
    std::wstring wide = fromUtf8(value);
    for (wchar_t& c : wide) {
        if (!xmlChar(c))
            c = static_cast<char32_t>(c) < 0x20 ? L' ' : static_cast<wchar_t>(0xFFFD);
    }
    return escapeXml(toUtf8(wide));
}

} // namespace

void ExtWebInfo::appendField(std::string& out, const char* element, const std::string& value)
{
    appendElement(out, element, writableText(value));
}

void ExtWebInfo::readChild(xmlNodePtr node, const char* element, std::string& field)
{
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
