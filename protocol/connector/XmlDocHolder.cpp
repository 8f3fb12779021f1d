/*
 * Parses text into a libxml2 document and frees it on destruction.
 */
#include "protocol/connector/XmlDocHolder.h"

#include "protocol/connector/XmlHelpers.h"

XmlDocHolder::XmlDocHolder(const std::string& text)
    : m_doc(parseXml(text))
{}

XmlDocHolder::~XmlDocHolder()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}
