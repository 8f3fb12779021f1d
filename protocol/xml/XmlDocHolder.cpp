/*
 * Parses the text through parseXml and frees the resulting tree on destruction.
 */
#include "protocol/xml/XmlDocHolder.h"

#include "protocol/xml/XmlHelpers.h"

XmlDocHolder::XmlDocHolder(const std::string& text)
    : m_doc(parseXml(text))
{}

XmlDocHolder::~XmlDocHolder()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}
