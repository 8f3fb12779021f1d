/*
 * Flattens a document into a list of its elements once, then answers name queries by scanning that
 * list. The constructor fills the list in document order, so the first match of a scan is also the
 * first in the document. The list holds plain pointers into the tree, so the document must outlive
 * the index.
 */
#include "protocol/events/ElementIndex.h"

#include <cstring>

namespace {

bool isPlainElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && !node->ns && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

} // namespace

ElementIndex::ElementIndex(xmlDocPtr doc)
{
    if (!doc) {
        return;
    }
    // Pre-order walk without recursion: document order.
    xmlNodePtr node = xmlDocGetRootElement(doc);
    // For <a><b/><c/></a> the list becomes a, b, c. Text and comment nodes are stepped over, not
    // stored.
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            m_elements.push_back(node);
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        // At a last sibling, climb to the nearest ancestor that has a next one. Reaching the
        // document node means the whole tree is done.
        while (node && !node->next) {
            node = node->parent;
            if (node && node->type == XML_DOCUMENT_NODE) {
                node = nullptr;
            }
        }
        if (node) {
            node = node->next;
        }
    }
}

bool ElementIndex::matches(const xmlNode* node, const char* name, const char* parent) const
{
    return isPlainElement(node, name) && (!parent || isPlainElement(node->parent, parent));
}

xmlNodePtr ElementIndex::first(const char* name) const
{
    // A null parent turns the parent test off.
    return firstChildOf(nullptr, name);
}

xmlNodePtr ElementIndex::firstChildOf(const char* parent, const char* name) const
{
    for (xmlNodePtr node : m_elements) {
        if (matches(node, name, parent)) {
            return node;
        }
    }
    return nullptr;
}

std::vector<xmlNodePtr> ElementIndex::all(const char* name, const char* parent) const
{
    std::vector<xmlNodePtr> found;
    for (xmlNodePtr node : m_elements) {
        if (matches(node, name, parent)) {
            found.push_back(node);
        }
    }
    return found;
}
