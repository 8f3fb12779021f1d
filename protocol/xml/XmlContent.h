#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The text content of one node, as xmlNodeGetContent gives it (all text
// below it, joined; entity references followed), but never longer than
// MaxTextBytes: a document built with entities could otherwise make one text
// of any size from a few kilobytes. A cut text ends on a character boundary
// and leaves one log line.
class XmlContent
{
public:
    // Far above any field (names, ids and chat texts are kilobytes) and as
    // large as the largest configuration file, so no text of a document that
    // the program parses (which declares no entities) is cut for its size.
    static constexpr size_t MaxTextBytes = 4 * 1024 * 1024;

    explicit XmlContent(const xmlNode* node);
    XmlContent(const XmlContent&) = delete;
    XmlContent& operator=(const XmlContent&) = delete;

    // The content of node (for an attribute its value), empty for null.
    static std::string read(const xmlNode* node);

    // The text, empty when there is none.
    std::string toString() const { return m_text; }
    // strtoll of the text in base 10; 0 when there is no text or it is out of
    // range (parseInt64OrZero).
    int64_t toInt64() const;

private:
    std::string m_text;
};
