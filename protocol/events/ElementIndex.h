#pragma once

#include <libxml/tree.h>

#include <vector>

// The elements of one document in document order, for readers that ask many
// "//name" and "//parent/name" questions of the same document: one walk of
// the tree instead of one XPath evaluation per question. Answers match those
// XPath expressions: only elements without a namespace match a plain name,
// and "first" is the first in document order.
class ElementIndex
{
public:
    explicit ElementIndex(xmlDocPtr doc);

    // "//name": the first element of that name, or null.
    xmlNodePtr first(const char* name) const;
    // "//parent/name": the first such element whose parent is a parent element.
    xmlNodePtr firstChildOf(const char* parent, const char* name) const;
    // "//name" and "//parent/name": all of them (parent null: any parent).
    std::vector<xmlNodePtr> all(const char* name, const char* parent = nullptr) const;

private:
    bool matches(const xmlNode* node, const char* name, const char* parent) const;

    std::vector<xmlNodePtr> m_elements;
};
