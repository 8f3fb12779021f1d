/*
 * Gathers the text of one node into a bounded string. read() picks the source by node type: a
 * node's own content, a field of a namespace or attribute declaration, or a walk over the
 * children. Both ways end in Collector::append, which enforces the byte bound, and the walk also
 * counts visited nodes against it. Passing either limit sets one flag that stops further
 * collecting and makes take() log the cut.
 */
#include "protocol/xml/XmlContent.h"

#include "protocol/xml/LogLine.h"
#include "protocol/xml/NumberParse.h"
#include "Shared/Util/LogRecordText.h"

#include <libxml/entities.h>

#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// libxml2's own limit on entities within entities.
constexpr int kMaxEntityDepth = 40;

// The text collected from one node. The nodes visited count against the
// bound too, so a walk through references to empty entities ends as surely
// as one through long texts.
class Collector
{
public:
    void append(const xmlChar* text)
    {
        if (!text || m_cut)
            return;
        const char* bytes = reinterpret_cast<const char*>(text);
        const size_t length = std::strlen(bytes);
        // Reached only while every earlier append fitted, so the subtraction cannot wrap. With
        // 4,194,300 bytes held, room is 4: a 4-byte text still fits whole, a 5-byte one is cut.
        const size_t room = XmlContent::MaxTextBytes - m_text.size();
        if (length <= room) {
            m_text.append(bytes, length);
            return;
        }
        m_text.append(bytes, LogRecordText::characterCut(std::string_view(bytes, length), room));
        m_cut = true;
    }

    // The text of a node list and all below it, in document order.
    void walk(const xmlNode* first)
    {
        // Where to go on after a subtree, with the entity depth that held there. An explicit stack
        // keeps deep nesting off the call stack. A saved node may be null, after a last sibling,
        // so the loop below pops until it finds a real one.
        std::vector<std::pair<const xmlNode*, int>> resume;
        const xmlNode* node = first;
        int depth = 0;
        for (;;) {
            while (!node) {
                if (resume.empty())
                    return;
                std::tie(node, depth) = resume.back();
                resume.pop_back();
            }
            if (m_cut || ++m_visits > XmlContent::MaxTextBytes) {
                m_cut = true;
                return;
            }
            const xmlNode* next = node->next;
            switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                append(node->content);
                break;
            case XML_ELEMENT_NODE:
                if (node->children) {
                    resume.emplace_back(next, depth);
                    next = node->children;
                }
                break;
            case XML_ENTITY_REF_NODE: {
                const xmlEntity* entity = xmlGetDocEntity(node->doc, node->name);
                // The children of an entity run one level deeper, and the saved pair brings the
                // old depth back for what follows the reference. References at depths 0 to 39 are
                // followed; one at depth 40 adds nothing, which ends an entity that refers to
                // itself.
                if (entity && entity->children && depth < kMaxEntityDepth) {
                    resume.emplace_back(next, depth);
                    next = entity->children;
                    ++depth;
                }
                break;
            }
            default:
                break; // comments, instructions, declarations
            }
            node = next;
        }
    }

    std::string take(const xmlChar* name)
    {
        if (m_cut)
            LogLine(2) << "XML text of <" << (name ? reinterpret_cast<const char*>(name) : "") << "> cut at "
                       << XmlContent::MaxTextBytes << " bytes";
        return std::move(m_text);
    }

private:
    std::string m_text;
    size_t m_visits = 0;
    bool m_cut = false;
};

} // namespace

XmlContent::XmlContent(const xmlNode* node)
    : m_text(read(node))
{}

std::string XmlContent::read(const xmlNode* node)
{
    if (!node)
        return std::string();
    Collector text;
    switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        text.append(node->content);
        break;
    case XML_NAMESPACE_DECL:
        // XPath hands namespace nodes as xmlNs in an xmlNode's clothes.
        text.append(reinterpret_cast<const xmlNs*>(node)->href);
        // An xmlNs has no name where an xmlNode has one, so node->name must not be read here.
        return text.take(nullptr);
    case XML_ATTRIBUTE_DECL:
        // A default value declared for an attribute.
        text.append(reinterpret_cast<const xmlAttribute*>(node)->defaultValue);
        break;
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
        text.walk(node->children);
        break;
    case XML_ENTITY_REF_NODE:
        if (const xmlEntity* entity = xmlGetDocEntity(node->doc, node->name))
            text.walk(entity->children);
        break;
    default:
        break;
    }
    return text.take(node->name);
}

int64_t XmlContent::toInt64() const
{
    return parseInt64OrZero(m_text);
}
