#pragma once

#include <cstddef>

// What a document may hold before libxml2 reads a byte of it. libxml2 2.9
// compares the attributes of a start tag pair by pair, so one tag of 200,000
// attributes (1.6 MB) holds a thread for minutes; and it gives every
// element, attribute, comment, processing instruction and CDATA section a
// node of its own, so a 16 MiB frame of empty elements takes 650 MB.
//
// check() is one pass over the text as libxml2 will read it (UTF-8, or bytes
// whose ASCII characters are those of the document). It never reads a start
// tag past the next '<' (libxml2 does not either: '<' ends a name and is
// refused in an attribute value), so it counts every attribute libxml2 could
// collect for a tag; it does not count what lies in comments, CDATA sections
// and processing instructions, and refuses one that libxml2 might leave
// before its end (a character XML does not allow, "--" inside a comment,
// which libxml2 steps over two dashes at a time, a body past libxml2's text
// bound, a target libxml2 might not read), so the two never disagree about
// what is markup. A document type is refused where it starts, in a text of
// any length. A text too short to pass either bound, that names no document
// type and declares no long prefix, is not looked at.
class XmlBounds
{
public:
    // The login answer carries 17 attributes, a chat message 14, a
    // configuration entry 3; the server's other elements fewer.
    static constexpr size_t MaxAttributesPerTag = 256;
    // Elements, attributes, comments, processing instructions and CDATA
    // sections together. An address-book page of 50 entries holds about
    // 1,000, a chat history chunk of 100 messages about 2,000, a contact
    // list of 5,000 contacts about 30,000; the configuration file fewer
    // than 1,000.
    static constexpr size_t MaxNodes = 100000;
    // Namespace declarations (xmlns and xmlns:prefix attributes). libxml2
    // looks every prefixed name up through all declarations in scope, so
    // declarations times names is its work; the server's documents and the
    // configuration file declare at most a default namespace.
    static constexpr size_t MaxNamespaceDeclarations = 32;
    // Bytes of a declared prefix. libxml2 finds the namespace of each
    // prefixed name by comparing its prefix with the prefix of every
    // ancestor up to the root, byte by byte: prefixes of a few hundred bytes
    // with a shared start, nested deep, multiply a document's parse time.
    static constexpr size_t MaxNamespacePrefixBytes = 32;

    enum class Verdict
    {
        Within,
        DocumentType,
        TooManyAttributes,
        TooManyNodes,
        TooManyNamespaces,
        PrefixTooLong,
        HyphensInComment,
        ForbiddenCharacter,
        SectionTooLong,
        UnreadableTarget,
    };

    struct Result
    {
        Verdict verdict = Verdict::Within;
        // Where the refused markup starts.
        size_t offset = 0;

        bool refused() const { return verdict != Verdict::Within; }
    };

    static Result check(const char* data, size_t size);
    // What was refused, for the log line.
    static const char* describe(Verdict verdict);
};
