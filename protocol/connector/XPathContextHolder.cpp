/*
 * Owns the XPath context of a parsed document, which must outlive it; without a document none is
 * created.
 */
#include "protocol/connector/XPathContextHolder.h"

#include "protocol/connector/XmlDocHolder.h"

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
