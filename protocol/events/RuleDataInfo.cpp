/*
 * Writes rule objects as XML and reads rule documents by position or by name. Writing goes from
 * toXml through wrapElement, which copies its text unescaped, so string values must pass
 * ruleValueText first. Reading goes through RuleNodes, where counts decides which nodes are
 * positions for first and next, and text gathers what lies below a node.
 */
#include "protocol/events/RuleDataInfo.h"

#include "protocol/xml/XmlContent.h"
#include "protocol/xml/XmlHelpers.h"

#include <cstring>
#include <sstream>

RuleDataInfo::RuleDataInfo(std::string name)
{
    if (acceptElementName(name)) {
        m_elementName = std::move(name);
    }
}

std::string RuleDataInfo::toXml() const
{
    return wrapElement(m_elementName, std::string());
}

std::string wrapElement(const std::string& name, const std::string& text)
{
    if (!acceptElementName(name)) {
        return std::string();
    }
    std::string out;
    // The 5 covers "<", ">", "</" and ">": "Busy" with no text needs 2 * 4 + 0 + 5 = 13 bytes, the
    // length of "<Busy></Busy>".
    out.reserve(2 * name.size() + text.size() + 5);
    out += '<';
    out += name;
    out += '>';
    out += text;
    out += "</";
    out += name;
    out += '>';
    return out;
}

std::string wrapChild(const RuleDataInfo& child)
{
    // An empty name has to be caught here, because "elem" with nothing added would still be a
    // usable name. A "Busy" flag gives "<elemBusy><Busy></Busy></elemBusy>".
    if (child.elementName().empty()) {
        return std::string();
    }
    return wrapElement("elem" + child.elementName(), child.toXml());
}

std::string intToText(int32_t value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string uintToText(uint32_t value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string ushortToText(uint16_t value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string ruleValueText(const std::string& value)
{
    return escapeXml(value);
}

namespace RuleNodes {

namespace {

bool whitespaceOnly(const xmlChar* content)
{
    if (!content) {
        return true;
    }
    for (const xmlChar* p = content; *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') {
            return false;
        }
    }
    return true;
}

} // namespace

bool counts(const xmlNode* node)
{
    if (!node) {
        return false;
    }
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
        return true;
    case XML_TEXT_NODE:
        return !whitespaceOnly(node->content);
    default:
        return false;
    }
}

xmlNode* first(const xmlNode* parent)
{
    if (!parent) {
        return nullptr;
    }
    xmlNode* node = parent->children;
    while (node && !counts(node)) {
        node = node->next;
    }
    return node;
}

xmlNode* next(const xmlNode* node)
{
    if (!node) {
        return nullptr;
    }
    xmlNode* sibling = node->next;
    while (sibling && !counts(sibling)) {
        sibling = sibling->next;
    }
    return sibling;
}

// Compares the local name only, so a namespace prefix makes no difference.
xmlNode* child(const xmlNode* parent, const char* name)
{
    if (!parent) {
        return nullptr;
    }
    for (xmlNode* node = parent->children; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && node->name &&
            std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0) {
            return node;
        }
    }
    return nullptr;
}

namespace {

// Appends in document order, descending into elements. The size is tested before a node is added,
// so the last piece may carry the result past MaxTextBytes.
void appendText(std::string& out, const xmlNode* node)
{
    // Each entity's text is bounded on its own; so is their sum.
    if (out.size() >= XmlContent::MaxTextBytes) {
        return;
    }
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        // Indentation stands beside elements; a lone blank text is a value.
        if (node->content && (counts(node) || (!node->prev && !node->next))) {
            out += reinterpret_cast<const char*>(node->content);
        }
        break;
    case XML_ENTITY_REF_NODE:
        // Taken through nodeText, since the children of a reference node lead to the entity's
        // declaration and not to text of its own.
        out += nodeText(node);
        break;
    case XML_ELEMENT_NODE:
        for (const xmlNode* child = node->children; child; child = child->next) {
            appendText(out, child);
        }
        break;
    default:
        break;
    }
}

} // namespace

std::string text(const xmlNode* node)
{
    std::string out;
    if (node) {
        appendText(out, node);
    }
    return out;
}

std::string childText(const xmlNode* parent, const char* name)
{
    return text(child(parent, name));
}

// In "<X><elem>v</elem></X>" the first counting child is the element, in "<X>v</X>" the text node
// itself. A blank text does not count, so "<X> </X>" gives "" here although text(X) gives " ".
std::string valueText(const xmlNode* node)
{
    return text(first(node));
}

std::string elementName(const xmlNode* node)
{
    if (!node || node->type != XML_ELEMENT_NODE || !node->name) {
        return std::string();
    }
    return reinterpret_cast<const char*>(node->name);
}

} // namespace RuleNodes
