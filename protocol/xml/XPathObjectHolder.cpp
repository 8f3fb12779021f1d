/*
 * Evaluates an XPath expression once, on construction, and hands out the selected nodes by index
 * until the destructor frees the result.
 */
#include "protocol/xml/XPathObjectHolder.h"

#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathContextHolder.h"

XPathObjectHolder::XPathObjectHolder(const std::string& expression, const XPathContextHolder& context)
    : XPathObjectHolder(expression, context.get())
{}

XPathObjectHolder::XPathObjectHolder(const std::string& expression, xmlXPathContextPtr context)
{
    if (context)
        m_object = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
}

XPathObjectHolder::~XPathObjectHolder()
{
    if (m_object)
        xmlXPathFreeObject(m_object);
}

int XPathObjectHolder::nodeCount() const
{
    // A number, string or boolean result has no node set, and an empty selection may have none.
    if (!m_object || !m_object->nodesetval)
        return 0;
    return m_object->nodesetval->nodeNr;
}

xmlNodePtr XPathObjectHolder::node(int index) const
{
    // nodeCount() is 0 without a result, so this also guards the dereference below.
    if (index < 0 || index >= nodeCount())
        return nullptr;
    return m_object->nodesetval->nodeTab[index];
}
