#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>

// What a document puts into libxml2's dictionary, counted from above.
// libxml2 2.9 keeps each distinct name once in pools that grow fourfold,
// and stops ("Memory allocation failed") when it needs a new pool while
// those it has hold more than 10,000,000 bytes (XML_MAX_DICTIONARY_LIMIT).
// As each pool is at least four times the one before it, the last one is
// at least three quarters of them all, so that limit is met only after more
// than 7,500,000 bytes of strings, the one that failed included: a document
// whose strings stay within XmlBounds::MaxDictionaryBytes never meets it.
//
// Strings are counted as libxml2 keeps them, with their NUL. A name with a
// colon counts twice, with two or more three times: libxml2 keeps the
// prefix and the local part, and the whole name when the prefix is not
// declared, and the parts of a name of three. Every string is counted where
// it occurs until the count passes a megabyte (each occurrence is more than
// libxml2 keeps); from there on a string already seen costs nothing. No
// document of the server's or the program's reaches that megabyte.
class XmlDictionaryBudget
{
public:
    enum class Kind
    {
        // Element, attribute and instruction names.
        Name,
        // Namespace names, short values and text libxml2 keeps there too.
        Text,
    };

    // False once the strings counted so far pass the bound.
    bool add(Kind kind, std::string_view text);
    size_t counted() const { return m_counted; }

private:
    size_t m_counted = 0;
    // Each string once, by kind, once counting by occurrence has ended.
    // Ordered, not hashed: a sender cannot make its names collide.
    struct Seen
    {
        std::set<std::string_view> names;
        std::set<std::string_view> texts;
        std::deque<std::string> kept;
    };
    std::unique_ptr<Seen> m_seen;
};
