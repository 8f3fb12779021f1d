#pragma once

#include <cstddef>

// The first start tag of a text that carries more attributes than a bound,
// found in a pass over the bytes a step ahead of expat. Expat reads a whole
// tag, every attribute into its tables, before its handler can count them:
// one tag of 1.4 million attributes (16 MiB) took seconds and a hundred
// megabytes. This pass keeps nothing but a count.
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
    XmlWideTag(const char* data, size_t size, size_t maxAttributes);

    // Reads on up to the first markup that starts at or past until (or the
    // end); true when it found a tag past the bound on the way.
    bool readTo(size_t until);
    // Everything before it is read: the start of a markup, or the end.
    size_t position() const { return m_at; }
    // Where the found tag's '<' is.
    size_t tag() const { return m_tag; }
    // Just past the '=' of the attribute that passes the bound: expat,
    // given the text up to here, reads everything before the tag.
    size_t tagEnd() const { return m_tagEnd; }

private:
    const char* m_data;
    size_t m_size;
    size_t m_max;
    size_t m_at = 0;
    size_t m_tag = 0;
    size_t m_tagEnd = 0;
};
