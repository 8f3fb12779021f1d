#pragma once

#include "protocol/xml/XmlDocHolder.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Helpers of the rule model tests.

// The written text is well-formed XML once a root is put around it (the
// writers leave out the enclosing element).
inline bool wellFormed(const std::string& fragment)
{
    const std::string text = "<r>" + fragment + "</r>";
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "dummy.xml", nullptr,
                                  XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool ok = doc != nullptr;
    xmlFreeDoc(doc);
    return ok;
}

// A parsed document and the first element named name in it, for the readers.
class RuleDocument
{
public:
    RuleDocument(const std::string& xml, const char* name)
        : m_doc(xml)
    {
        EXPECT_TRUE(m_doc) << xml;
        if (m_doc) {
            m_node = find(xmlDocGetRootElement(m_doc.get()), name);
        }
        EXPECT_NE(m_node, nullptr) << name << " in " << xml;
    }
    const xmlNode* node() const { return m_node; }

private:
    static xmlNode* find(xmlNode* node, const char* name)
    {
        for (; node; node = node->next) {
            if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0) {
                return node;
            }
            if (xmlNode* found = find(node->children, name)) {
                return found;
            }
        }
        return nullptr;
    }

    XmlDocHolder m_doc;
    xmlNode* m_node = nullptr;
};
