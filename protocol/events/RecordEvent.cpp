#include "protocol/events/RecordEvent.h"

#include "protocol/connector/NumberParse.h"
#include "protocol/connector/XmlHelpers.h"
#include "protocol/connector/XPathObjectHolder.h"
#include "protocol/events/ProtocolEnumerations.h"

namespace RecordText {

std::string read(const std::string& path, xmlXPathContextPtr context)
{
    const size_t at = path.rfind("/@");
    if (at == std::string::npos) {
        return xpathValue(path.c_str(), context);
    }
    return xpathAttribute(path.substr(0, at).c_str(), path.c_str() + at + 2, context);
}

int32_t number(const std::string& text)
{
    return parseIntAtoi(text);
}

int32_t commandBits(const std::string& path, xmlXPathContextPtr context)
{
    XPathObjectHolder commands(path, context);
    int32_t bits = 0;
    for (int i = 0; i < commands.nodeCount(); ++i) {
        bits |= callCommandFromString(nodeText(commands.node(i)));
    }
    return bits;
}

} // namespace RecordText
