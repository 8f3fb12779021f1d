/*
 * Makes an XPath context over a document it does not own, and frees only the context.
 */
#include "protocol/xml/XPathContextHolder.h"

#include "protocol/xml/XmlDocHolder.h"

XPathContextHolder::XPathContextHolder(const XmlDocHolder& doc)
{
    if (doc.get())
        m_context = xmlXPathNewContext(doc.get());
}

XPathContextHolder::~XPathContextHolder()
{
    if (m_context)
        xmlXPathFreeContext(m_context);
}
