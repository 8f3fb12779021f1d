#pragma once

#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XPathContextHolder.h"

#include <string>

// A parsed document together with its XPath context: the one way to open a
// server's XML for reading. Null when the text did not parse or libxml2
// could not make the context. The context goes before the document.
class XmlDocument
{
public:
    explicit XmlDocument(const std::string& text);
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    const XmlDocHolder& doc() const { return m_doc; }
    const XPathContextHolder& context() const { return m_context; }
    xmlXPathContextPtr xpathContext() const { return m_context.get(); }
    explicit operator bool() const { return static_cast<bool>(m_context); }

private:
    XmlDocHolder m_doc;
    XPathContextHolder m_context;
};
