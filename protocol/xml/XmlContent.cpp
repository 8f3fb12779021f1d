#include "protocol/xml/XmlContent.h"

#include "protocol/xml/NumberParse.h"

XmlContent::XmlContent(const xmlNode* node)
{
    if (node) {
        m_text = xmlNodeGetContent(node);
        m_length = m_text ? xmlStrlen(m_text) : 0;
    }
}

XmlContent::~XmlContent()
{
    if (m_text)
        xmlFree(m_text);
    m_length = 0;
}

std::string XmlContent::toString() const
{
    if (!m_text)
        return std::string();
    return std::string(reinterpret_cast<const char*>(m_text), static_cast<size_t>(m_length));
}

int64_t XmlContent::toInt64() const
{
    if (!m_text)
        return 0;
    return parseInt64OrZero(toString());
}
