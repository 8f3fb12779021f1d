#include "protocol/xml/XmlBounds.h"

#include "protocol/xml/Utf8Char.h"
#include "protocol/xml/XmlHelpers.h"

#include <libxml/parserInternals.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using Verdict = XmlBounds::Verdict;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool startsWith(const char* p, const char* end, std::string_view prefix)
{
    return static_cast<size_t>(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

bool isAsciiNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

// A byte that may be part of a name: an ASCII name character or any byte of
// a multi-byte sequence.
bool mayBeNameByte(char c)
{
    return isAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// libxml2 reads a comment, CDATA section or processing instruction to its
// terminator only while every character is one XML allows and the body stays
// within its text bound; otherwise it goes on reading markup from the middle,
// where this check would not look.
Verdict checkSectionBody(const char* body, const char* close)
{
    const size_t size = static_cast<size_t>(close - body);
    if (size > static_cast<size_t>(XML_MAX_TEXT_LENGTH))
        return Verdict::SectionTooLong;
    size_t i = 0;
    while (i < size) {
        const unsigned char byte = static_cast<unsigned char>(body[i]);
        if (byte >= 0x20 && byte < 0x80) {
            ++i;
            continue;
        }
        if (byte < 0x80) {
            if (byte != '\t' && byte != '\n' && byte != '\r')
                return Verdict::ForbiddenCharacter;
            ++i;
            continue;
        }
        const Utf8Char character = Utf8Char::at(body, size, i);
        if (!character.valid || !isXmlChar(character.c))
            return Verdict::ForbiddenCharacter;
        i += character.length;
    }
    return Verdict::Within;
}

// The end of a section whose body starts at body: just after its terminator,
// or the end of the text.
const char* sectionEnd(const char* body, const char* end, std::string_view terminator, Verdict& verdict)
{
    const std::string_view rest(body, static_cast<size_t>(end - body));
    const size_t found = rest.find(terminator);
    const char* close = found == std::string_view::npos ? end : body + found;
    verdict = checkSectionBody(body, close);
    return close == end ? end : close + terminator.size();
}

// A comment ends at its first "--", which XML allows only as the start of
// "-->": libxml2 2.9 reads "--->" two dashes at a time and reads on.
const char* commentEnd(const char* body, const char* end, Verdict& verdict)
{
    const std::string_view rest(body, static_cast<size_t>(end - body));
    const size_t found = rest.find("--");
    if (found == std::string_view::npos || found + 2 == rest.size()) {
        verdict = checkSectionBody(body, end);
        return end;
    }
    if (rest[found + 2] != '>') {
        verdict = Verdict::HyphensInComment;
        return end;
    }
    verdict = checkSectionBody(body, body + found);
    return body + found + 3;
}

// The name of an attribute whose '=' is at equals: the run of name bytes
// before it, over blanks.
std::string_view nameBefore(const char* tagStart, const char* equals)
{
    const char* last = equals;
    while (last > tagStart && isBlank(last[-1]))
        --last;
    const char* first = last;
    while (first > tagStart && mayBeNameByte(first[-1]))
        --first;
    return std::string_view(first, static_cast<size_t>(last - first));
}

bool declaresNamespace(std::string_view name)
{
    return name.substr(0, 5) == "xmlns" && (name.size() == 5 || name[5] == ':');
}

// The prefix an "xmlns:" name declares is too long to take.
bool declaresLongPrefix(std::string_view name)
{
    return name.size() > 6 + XmlBounds::MaxNamespacePrefixBytes;
}

// Whether some "xmlns:" in text is followed by a name past the prefix bound,
// where a tag may declare it; the scan of every tag then tells.
bool mayDeclareLongPrefix(std::string_view text)
{
    constexpr std::string_view word = "xmlns:";
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at)) {
        at += word.size();
        size_t name = at;
        while (name < text.size() && name - at <= XmlBounds::MaxNamespacePrefixBytes && mayBeNameByte(text[name]))
            ++name;
        if (name - at > XmlBounds::MaxNamespacePrefixBytes)
            return true;
    }
    return false;
}

// Whether text holds more than count words; quick where it holds few.
bool hasMoreThan(std::string_view text, std::string_view word, size_t count)
{
    size_t at = 0;
    for (size_t found = 0; found <= count; ++found) {
        at = text.find(word, at);
        if (at == std::string_view::npos)
            return false;
        at += word.size();
    }
    return true;
}

// Searching eight bytes at a time: most runs between and inside tags are
// short, where a call to memchr costs more than it saves.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

// The high bit of each byte of word equal to c; exact up to the first one.
constexpr uint64_t equalBytes(uint64_t word, char c)
{
    const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHighs;
}

size_t firstMarked(uint64_t marks)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<size_t>(__builtin_clzll(marks)) / 8;
#else
    return static_cast<size_t>(__builtin_ctzll(marks)) / 8;
#endif
}

// The first byte at or after p that is one of Cs, or end.
template <char... Cs> const char* findAny(const char* p, const char* end)
{
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const uint64_t marks = (equalBytes(word, Cs) | ...);
        if (marks)
            return p + firstMarked(marks);
        p += 8;
    }
    while (p < end && ((*p != Cs) && ...))
        ++p;
    return p;
}

// The next '<' at or after p, or end.
const char* nextTag(const char* p, const char* end)
{
    const void* found = std::memchr(p, '<', static_cast<size_t>(end - p));
    return found ? static_cast<const char*>(found) : end;
}

// Whether some run of at least length bytes holds no c. Such a run holds a
// whole aligned block of half its length, so one look into each block does,
// and stops at the block's first c.
bool hasRunWithout(const char* data, size_t size, char c, size_t length)
{
    const size_t block = length / 2;
    for (size_t at = 0; at + block <= size; at += block) {
        if (!std::memchr(data + at, c, block))
            return true;
    }
    return false;
}

// The end of an attribute value that starts at value: its closing quote,
// or the '<' that libxml2 stops at, or end.
const char* valueEnd(const char* value, const char* end, char quote)
{
    return quote == '"' ? findAny<'"', '<'>(value, end) : findAny<'\'', '<'>(value, end);
}

} // namespace

XmlBounds::Result XmlBounds::check(const char* data, size_t size)
{
    // Each attribute takes at least five bytes (a blank, a name, '=' and two
    // quotes) and each node four ("<a/>"), and a tag never spans a '<'. A
    // shorter text holds neither a tag past the bound nor too many nodes, and
    // most frames are this short. Nor does a text too short for too many
    // nodes in which no run of this length goes without '<', or which has
    // no more '=' than the bound: most others (libxml2 itself stops at a
    // document type there). In the rest, only a tag that runs this far to
    // the next '<' needs its attributes counted, unless the nodes are
    // counted too. Namespace declarations are looked for only where the text
    // holds more "xmlns" than their bound, which no document the program
    // reads does; then every tag is read.
    const std::string_view text(data, size);
    const size_t longTag = 5 * (MaxAttributesPerTag + 1);
    // Every tag is read where a document type or a long prefix may be
    // declared: the words alone may stand in text or a comment.
    const bool countNamespaces = hasMoreThan(text, "xmlns", MaxNamespaceDeclarations) || mayDeclareLongPrefix(text);
    const bool namesDocumentType = text.find("<!DOCTYPE") != std::string_view::npos;
    if (size < longTag && !countNamespaces && !namesDocumentType)
        return Result{};
    const bool countNodes = countNamespaces || namesDocumentType || size >= 4 * (MaxNodes + 1);
    if (!countNodes && (!hasRunWithout(data, size, '<', longTag) || !hasMoreThan(text, "=", MaxAttributesPerTag)))
        return Result{};
    const char* const end = data + size;
    const auto refused = [data](Verdict verdict, const char* at) {
        return Result{verdict, static_cast<size_t>(at - data)};
    };
    const char* p = data;
    // libxml2 reads an XML declaration to its first '>', whatever it holds.
    const char* start = startsWith(p, end, "\xEF\xBB\xBF") ? p + 3 : p;
    if (startsWith(start, end, "<?xml") && end - start > 5 && isBlank(start[5])) {
        const void* close = std::memchr(start, '>', static_cast<size_t>(end - start));
        p = close ? static_cast<const char*>(close) + 1 : end;
    }
    size_t nodes = 0;
    size_t namespaces = 0;
    while (p < end) {
        const char* tag = *p == '<' ? p : nextTag(p, end);
        if (tag == end)
            break;
        const char next = tag + 1 < end ? tag[1] : '\0';
        if (next == '/') {
            // An end tag: a name, blanks and '>', or libxml2 reads on as text.
            p = tag + 2;
            continue;
        }
        if (next == '!' || next == '?') {
            Verdict verdict = Verdict::Within;
            if (startsWith(tag, end, "<!--")) {
                p = commentEnd(tag + 4, end, verdict);
            } else if (startsWith(tag, end, "<![CDATA[")) {
                p = sectionEnd(tag + 9, end, "]]>", verdict);
            } else if (startsWith(tag, end, "<!DOCTYPE")) {
                return refused(Verdict::DocumentType, tag);
            } else if (next == '!' || tag + 2 == end ||
                       (static_cast<unsigned char>(tag[2]) < 0x80 && !isAsciiNameStart(tag[2]))) {
                // No markup: libxml2 reports it and reads on after "<!", or
                // after "<?" when no target follows.
                p = tag + 2;
                continue;
            } else {
                const char* target = tag + 2;
                const char* name = target;
                while (name < end && mayBeNameByte(*name))
                    ++name;
                // A target libxml2 might not take (a name past its bound, a
                // first character that starts no name) would leave it
                // reading markup inside the instruction.
                const Utf8Char first = Utf8Char::at(target, static_cast<size_t>(end - target), 0);
                if (!first.valid || !isXmlNameStartChar(first.c) || name - target > XML_MAX_NAME_LENGTH)
                    return refused(Verdict::UnreadableTarget, tag);
                p = sectionEnd(target, end, "?>", verdict);
            }
            if (verdict != Verdict::Within)
                return refused(verdict, tag);
            if (++nodes > MaxNodes)
                return refused(Verdict::TooManyNodes, tag);
            continue;
        }
        // A start tag, or what libxml2 fails to read as one. Each attribute it
        // collects has its '=' outside a quoted value, and the tag never goes
        // past the next '<'.
        if (!countNodes) {
            const char* following = nextTag(tag + 1, end);
            if (static_cast<size_t>(following - tag) < longTag) {
                p = following;
                continue;
            }
        }
        size_t attributes = 0;
        const char* q = tag + 1;
        for (;;) {
            q = findAny<'<', '>', '='>(q, end);
            if (q == end || *q == '<')
                break;
            if (*q == '>')
                break;
            if (countNamespaces) {
                const std::string_view name = nameBefore(tag + 1, q);
                if (declaresNamespace(name) && ++namespaces > MaxNamespaceDeclarations)
                    return refused(Verdict::TooManyNamespaces, tag);
                if (declaresNamespace(name) && declaresLongPrefix(name))
                    return refused(Verdict::PrefixTooLong, tag);
            }
            ++q;
            if (++attributes > MaxAttributesPerTag)
                return refused(Verdict::TooManyAttributes, tag);
            while (q < end && isBlank(*q))
                ++q;
            if (q == end || (*q != '"' && *q != '\''))
                continue;
            q = valueEnd(q + 1, end, *q);
            if (q == end || *q == '<')
                break;
            ++q;
        }
        nodes += 1 + attributes;
        if (nodes > MaxNodes)
            return refused(Verdict::TooManyNodes, tag);
        p = q;
    }
    return Result{};
}

const char* XmlBounds::describe(Verdict verdict)
{
    static const std::string attributes =
        "a start tag carries more than " + std::to_string(MaxAttributesPerTag) + " attributes";
    static const std::string nodes =
        "the document holds more than " + std::to_string(MaxNodes) + " elements, attributes and other nodes";
    static const std::string tooLong = "a comment, CDATA section or processing instruction is longer than " +
                                       std::to_string(XML_MAX_TEXT_LENGTH) + " bytes";
    static const std::string target =
        "a processing instruction's target is not a name of at most " + std::to_string(XML_MAX_NAME_LENGTH) + " bytes";
    static const std::string namespaces =
        "the document declares more than " + std::to_string(MaxNamespaceDeclarations) + " namespaces";
    static const std::string prefix =
        "the document declares a namespace prefix longer than " + std::to_string(MaxNamespacePrefixBytes) + " bytes";
    switch (verdict) {
    case Verdict::Within:
        return "nothing";
    case Verdict::DocumentType:
        return "the document declares a document type";
    case Verdict::TooManyAttributes:
        return attributes.c_str();
    case Verdict::TooManyNodes:
        return nodes.c_str();
    case Verdict::TooManyNamespaces:
        return namespaces.c_str();
    case Verdict::PrefixTooLong:
        return prefix.c_str();
    case Verdict::HyphensInComment:
        return "a comment holds \"--\"";
    case Verdict::ForbiddenCharacter:
        return "a comment, CDATA section or processing instruction holds a character that XML does not allow";
    case Verdict::SectionTooLong:
        return tooLong.c_str();
    case Verdict::UnreadableTarget:
        return target.c_str();
    }
    return "nothing";
}
