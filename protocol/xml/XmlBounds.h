#pragma once

#include <cstddef>

// The check every text passes before libxml2 reads a byte of it. libxml2 is
// handed only text that it reads without a fatal error: after one, libxml2
// 2.9 reads on from the middle of the construct it was in (an attribute
// value, an instruction's body) and meets markup that no check counted, so
// a frame of a few megabytes would hold a thread for minutes. The check is
// expat's well-formedness check of the UTF-8 text, stopped at its first
// error, with what libxml2 refuses besides and what the program refuses
// (a document type, more markup than the bounds below). libxml2 refuses
// besides: a version other than 1.x; its limits on names, values, text and
// depth; CDATA sections with nothing between them past the text limit
// together (it joins them into one node); more names than its dictionary
// holds; a NUL (it reads the text as a string, up to its first NUL, and
// expat reads a text beginning "<\0" or "\0<" as UTF-16); and a name of
// three parts whose last part begins with a character that cannot begin a
// name ("a:b:1"): its reader of prefixed names takes "a:b:" and stops.
//
// libxml2 compares the attributes of a start tag pair by pair, so one tag of
// 200,000 attributes (1.6 MB) holds a thread for minutes; and it gives every
// element, attribute, comment, processing instruction and CDATA section a
// node of its own, so a 16 MiB frame of empty elements takes 650 MB. Expat
// reads a whole tag before its handler can count the attributes, so a tag
// past their bound is found by a pass of its own in front of expat
// (XmlWideTag).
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
    // libxml2's own limits without XML_PARSE_HUGE: past them it stops with a
    // fatal error. The text limit bounds a text node, a comment, an
    // instruction's body and a run of CDATA sections with nothing between
    // them, and a start tag as written (libxml2 bounds each value, also by
    // its references). libxml2 reads 257 open elements and refuses the
    // 258th; the depth bound stays one below.
    static constexpr size_t MaxDepth = 256;
    static constexpr size_t MaxNameBytes = 50000;
    static constexpr size_t MaxTextBytes = 10000000;
    // The strings a document puts into libxml2's dictionary, each with its
    // NUL, counted from above (XmlDictionaryBudget): libxml2 may stop past
    // 7,500,000 of them. The server's documents hold a few kilobytes.
    static constexpr size_t MaxDictionaryBytes = 7000000;

    enum class Verdict
    {
        Within,
        NotWellFormed,
        UnsupportedVersion,
        DocumentType,
        TooManyAttributes,
        TooManyNodes,
        TooManyNamespaces,
        PrefixTooLong,
        TooDeep,
        NameTooLong,
        TextTooLong,
        SectionTooLong,
        NulCharacter,
        TooManyNames,
        NameInPart,
    };

    struct Result
    {
        Verdict verdict = Verdict::Within;
        // Where the refused markup starts, or where expat found the fault.
        size_t offset = 0;
        // Expat's words for a text that is not well-formed, else null.
        const char* fault = nullptr;

        bool refused() const { return verdict != Verdict::Within; }
    };

    // data is UTF-8 (XmlInputText decodes any other encoding first).
    static Result check(const char* data, size_t size);
    // What was refused, for the log line.
    static const char* describe(Verdict verdict);
};
