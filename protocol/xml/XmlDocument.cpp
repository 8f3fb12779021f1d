/*
 * Parses the text, then builds the XPath context from the result.
 */
#include "protocol/xml/XmlDocument.h"

XmlDocument::XmlDocument(const std::string& text)
    : m_doc(text)
    , m_context(m_doc)
{}
