#pragma once

#include <cstddef>

// The first start tag of a text that carries more attributes than a bound,
// found in one pass over the bytes before expat reads them. Expat reads a
// whole tag, every attribute into its tables, before its handler can count
// them: one tag of 1.4 million attributes (16 MiB) took seconds and a
// hundred megabytes. This pass keeps nothing but counts.
//
// It follows the text as a well-formed document is built: character data up
// to '<'; comments, CDATA sections and processing instructions (the XML
// declaration among them) up to the first "-->", "]]>" or "?>"; a tag up to
// its '>', with quoted values skipped whole. In a well-formed tag each
// attribute has one '=' outside its quotes, so the count is exact for every
// tag of a text that is well-formed up to and including it. Where the text
// is not well-formed it may count anything, but expat stops at that fault
// first (XmlBounds gives expat the text up to the found tag). It stops, and
// finds nothing, where expat stops before it: at "<!" that opens neither a
// comment nor a CDATA section (a document type, or not well-formed), and
// past maxMarkup tags, comments, instructions and sections (a text with
// that many holds more nodes than expat lets through, each element giving
// two tags at most).
class XmlWideTag
{
public:
    struct Found
    {
        // Where the tag's '<' is.
        size_t tag = 0;
        // Just past the '=' of the attribute that passes the bound: expat,
        // given the text up to here, reads everything before the tag.
        size_t end = 0;
    };

    static bool find(const char* data, size_t size, size_t maxAttributes, size_t maxMarkup, Found& found);
};
