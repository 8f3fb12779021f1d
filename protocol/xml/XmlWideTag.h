#pragma once

#include <cstddef>

// The first start tag of a text that carries more attributes than a bound,
// found in one pass over the bytes, before expat reads the tag. Expat reads
// a whole tag, every attribute into its tables, before its handler can count
// them: one tag of 1.4 million attributes (16 MiB) took seconds and a
// hundred megabytes. This pass keeps nothing but a count.
//
// It follows the text as a well-formed document is built: character data up
// to '<'; comments, CDATA sections and processing instructions (the XML
// declaration among them) up to the first "-->", "]]>" or "?>"; a tag up to
// its '>', with quoted values skipped whole. In a well-formed tag each
// attribute has one '=' outside its quotes, so the count is exact for every
// tag of a text that is well-formed up to and including it. Where the text
// is not well-formed it may count anything, but expat stops at that fault
// first (XmlBounds feeds expat the text up to the found tag). At "<!" that
// opens neither a comment nor a CDATA section (a document type, or not
// well-formed) it stops and finds nothing: expat stops there too.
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

    // False when no tag carries more than maxAttributes attributes (as far
    // as the pass follows the text).
    static bool find(const char* data, size_t size, size_t maxAttributes, Found& found);
};
