#include "protocol/events/RecordEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <cstring>

namespace RecordText {

std::string read(const char* path, xmlXPathContextPtr context)
{
    const char* at = std::strstr(path, "/@");
    if (!at) {
        return xpathValue(path, context);
    }
    return xpathAttribute(std::string(path, at).c_str(), at + 2, context);
}

int32_t number(const std::string& text)
{
    return parseIntAtoi(text);
}

int32_t commandBits(const char* path, xmlXPathContextPtr context)
{
    XPathObjectHolder commands(path, context);
    int32_t bits = 0;
    for (int i = 0; i < commands.nodeCount(); ++i) {
        bits |= callCommandFromString(nodeText(commands.node(i)));
    }
    return bits;
}

FieldPath::FieldPath(const char* root)
    : m_root(root)
    , m_rootLength(std::strlen(root))
{
    if (m_rootLength < sizeof m_buffer) {
        std::memcpy(m_buffer, m_root, m_rootLength);
    }
}

const char* FieldPath::join(const char* field)
{
    const size_t fieldLength = std::strlen(field);
    if (m_rootLength + fieldLength < sizeof m_buffer) {
        std::memcpy(m_buffer + m_rootLength, field, fieldLength + 1);
        return m_buffer;
    }
    m_long.assign(m_root, m_rootLength);
    m_long += field;
    return m_long.c_str();
}

} // namespace RecordText
