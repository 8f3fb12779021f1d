#pragma once

#include <libxml/tree.h>

#include <string>

// Owns one parsed document; null when the text did not parse. Parsing goes
// through parseXml (XmlHelpers.h): from memory, no network, no entity
// substitution, errors to the protocol log.
class XmlDocHolder
{
public:
    XmlDocHolder() = default;
    explicit XmlDocHolder(const std::string& text);
    explicit XmlDocHolder(xmlDocPtr doc)
        : m_doc(doc)
    {}
    ~XmlDocHolder();
    XmlDocHolder(const XmlDocHolder&) = delete;
    XmlDocHolder& operator=(const XmlDocHolder&) = delete;

    xmlDocPtr get() const { return m_doc; }
    explicit operator bool() const { return m_doc != nullptr; }

private:
    xmlDocPtr m_doc = nullptr;
};
