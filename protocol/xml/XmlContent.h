#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <string>

// The text content of one node (xmlNodeGetContent), freed on destruction.
class XmlContent
{
public:
    explicit XmlContent(const xmlNode* node);
    ~XmlContent();
    XmlContent(const XmlContent&) = delete;
    XmlContent& operator=(const XmlContent&) = delete;

    // The text, empty when there is none.
    std::string toString() const;
    // strtoll of the text in base 10; 0 when there is no text or it is out of
    // range (parseInt64OrZero).
    int64_t toInt64() const;

private:
    xmlChar* m_text = nullptr;
    int32_t m_length = 0;
};
