#include "protocol/events/RecordEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <cstring>
#include <string_view>

namespace RecordText {

namespace {

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// "/a/b/c" with plain ASCII names: the shape every field table uses. Anything
// else (axes, predicates, prefixes, functions) goes to XPath.
bool isPlainPath(const char* path, size_t length)
{
    if (length < 2 || path[0] != '/')
        return false;
    bool segmentStart = true;
    for (size_t i = 1; i < length; ++i) {
        const char c = path[i];
        if (c == '/') {
            if (segmentStart)
                return false;
            segmentStart = true;
        } else if (segmentStart) {
            if (!isNameStart(c))
                return false;
            segmentStart = false;
        } else if (!isNameChar(c)) {
            return false;
        }
    }
    return !segmentStart;
}

bool hasName(const xmlNode* node, const char* name, size_t length)
{
    const char* own = reinterpret_cast<const char*>(node->name);
    return std::strncmp(own, name, length) == 0 && own[length] == '\0';
}

// The first element in document order that the plain path selects, as XPath
// would select it: element children only, and a plain name matches only an
// element without a namespace.
xmlNodePtr walk(xmlNodePtr children, const char* path, const char* end)
{
    const char* name = path + 1;
    const char* next = static_cast<const char*>(std::memchr(name, '/', static_cast<size_t>(end - name)));
    const char* nameEnd = next ? next : end;
    const size_t length = static_cast<size_t>(nameEnd - name);
    for (xmlNodePtr child = children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || child->ns || !hasName(child, name, length))
            continue;
        if (!next)
            return child;
        if (xmlNodePtr found = walk(child->children, nameEnd, end))
            return found;
    }
    return nullptr;
}

} // namespace

std::string read(const char* path, xmlXPathContextPtr context)
{
    const char* at = std::strstr(path, "/@");
    const size_t length = at ? static_cast<size_t>(at - path) : std::strlen(path);
    // One walk down the tree instead of an XPath evaluation per field; the
    // miss lines are those of the XPath readers.
    if (context && context->doc && isPlainPath(path, length)) {
        const char* what = at ? "attribute" : "value";
        xmlNodePtr node = walk(context->doc->children, path, path + length);
        if (!node) {
            LogLine(1) << "Can't find " << what << " for node=" << std::string_view(path, length);
            return std::string();
        }
        return at ? nodeAttribute(node, at + 2) : nodeText(node);
    }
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
