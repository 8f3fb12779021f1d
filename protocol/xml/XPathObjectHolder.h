#pragma once

#include <libxml/xpath.h>

#include <string>

class XPathContextHolder;

// Owns the result of one XPath evaluation; null when the expression did not
// compile or the evaluation failed.
class XPathObjectHolder
{
public:
    XPathObjectHolder(const std::string& expression, const XPathContextHolder& context);
    XPathObjectHolder(const std::string& expression, xmlXPathContextPtr context);
    ~XPathObjectHolder();
    XPathObjectHolder(const XPathObjectHolder&) = delete;
    XPathObjectHolder& operator=(const XPathObjectHolder&) = delete;

    xmlXPathObjectPtr get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Number of selected nodes; 0 for no result or a result that is no node set.
    int nodeCount() const;
    // The node at index, or null when index is out of range.
    xmlNodePtr node(int index) const;

private:
    xmlXPathObjectPtr m_object = nullptr;
};
