#pragma once

#include <libxml/xpath.h>

class XmlDocHolder;

// Owns the XPath context of one document; null when there is no document or
// libxml2 could not make one.
class XPathContextHolder
{
public:
    explicit XPathContextHolder(const XmlDocHolder& doc);
    ~XPathContextHolder();
    XPathContextHolder(const XPathContextHolder&) = delete;
    XPathContextHolder& operator=(const XPathContextHolder&) = delete;

    xmlXPathContextPtr get() const { return m_context; }
    explicit operator bool() const { return m_context != nullptr; }

private:
    xmlXPathContextPtr m_context = nullptr;
};
