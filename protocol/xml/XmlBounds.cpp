#include "protocol/xml/XmlBounds.h"

#include "protocol/xml/Utf8Char.h"
#include "protocol/xml/XmlDictionaryBudget.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XmlWideTag.h"

#include <expat.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>

static_assert(XmlBounds::MaxNameBytes == XML_MAX_NAME_LENGTH, "libxml2's name limit");
static_assert(XmlBounds::MaxTextBytes == XML_MAX_TEXT_LENGTH, "libxml2's text limit");

namespace {

using Verdict = XmlBounds::Verdict;

struct ParserFree
{
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<XML_ParserStruct, ParserFree>;

bool startsName(std::string_view name, size_t i)
{
    const Utf8Char c = Utf8Char::at(name.data(), name.size(), i);
    return c.valid && c.c != ':' && isXmlNameStartChar(c.c);
}

// libxml2 reads a prefixed name as a prefix and a local part, each a name
// without colons; at a second colon it reads a name on and joins it to the
// local part. Where no name can begin (a digit, '-', '.', U+00B7, a
// combining mark) it takes "p:l:" for the whole name and fails inside the
// tag. A name that begins with a colon, or whose local part does not begin
// a name, it reads whole by other paths.
bool readInPart(std::string_view name)
{
    const size_t first = name.find(':');
    if (first == 0 || first == std::string_view::npos || first + 1 == name.size() || !startsName(name, first + 1))
        return false;
    const size_t second = name.find(':', first + 1);
    return second != std::string_view::npos && second + 1 < name.size() && name[second + 1] != ':' &&
           !startsName(name, second + 1);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One pass of expat over the text, with the handlers that count what the
// bounds limit. A handler that finds a bound passed stops expat at once.
class Scan
{
public:
    explicit Scan(XML_Parser parser)
        : m_parser(parser)
    {
        XML_SetUserData(parser, this);
        XML_SetXmlDeclHandler(parser, &Scan::onDeclaration);
        XML_SetStartDoctypeDeclHandler(parser, &Scan::onDocumentType);
        XML_SetElementHandler(parser, &Scan::onStart, &Scan::onEnd);
        XML_SetCharacterDataHandler(parser, &Scan::onCharacters);
        XML_SetCommentHandler(parser, &Scan::onComment);
        XML_SetProcessingInstructionHandler(parser, &Scan::onInstruction);
        XML_SetCdataSectionHandler(parser, &Scan::onCdataStart, &Scan::onCdataEnd);
    }

    XmlBounds::Result result;

private:
    static Scan& of(void* data) { return *static_cast<Scan*>(data); }

    void refuse(Verdict verdict)
    {
        if (result.refused())
            return;
        result.verdict = verdict;
        const XML_Index at = XML_GetCurrentByteIndex(m_parser);
        result.offset = at > 0 ? static_cast<size_t>(at) : 0;
        XML_StopParser(m_parser, XML_FALSE);
    }

    bool addNodes(size_t count)
    {
        m_nodes += count;
        if (m_nodes <= XmlBounds::MaxNodes)
            return true;
        refuse(Verdict::TooManyNodes);
        return false;
    }

    // libxml2 takes "1.0" and warns of any other "1.x"; any other version
    // is a fatal error.
    static void onDeclaration(void* data, const XML_Char* version, const XML_Char*, int)
    {
        if (!version)
            return;
        bool supported = version[0] == '1' && version[1] == '.';
        for (const XML_Char* c = version + (supported ? 2 : 0); supported && *c; ++c)
            supported = *c >= '0' && *c <= '9';
        if (!supported)
            of(data).refuse(Verdict::UnsupportedVersion);
    }

    static void onDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of(data).refuse(Verdict::DocumentType);
    }

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Scan& scan = of(data);
        scan.endText();
        if (++scan.m_depth > XmlBounds::MaxDepth)
            return scan.refuse(Verdict::TooDeep);
        if (std::strlen(name) > XmlBounds::MaxNameBytes)
            return scan.refuse(Verdict::NameTooLong);
        // libxml2 bounds a value by more than its characters where it holds
        // references: the whole tag, as written, stays within the bound.
        if (static_cast<size_t>(XML_GetCurrentByteCount(scan.m_parser)) > XmlBounds::MaxTextBytes)
            return scan.refuse(Verdict::TextTooLong);
        if (!scan.acceptName(name))
            return;
        size_t count = 0;
        for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
            if (++count > XmlBounds::MaxAttributesPerTag)
                return scan.refuse(Verdict::TooManyAttributes);
            const size_t nameBytes = std::strlen(attribute[0]);
            if (nameBytes > XmlBounds::MaxNameBytes)
                return scan.refuse(Verdict::NameTooLong);
            if (!scan.acceptName(attribute[0]))
                return;
            const bool declaration =
                std::strncmp(attribute[0], "xmlns", 5) == 0 && (nameBytes == 5 || attribute[0][5] == ':');
            // libxml2 keeps a namespace name in its dictionary, and a value of
            // up to three bytes.
            const std::string_view value(attribute[1]);
            if ((declaration || value.size() <= 3) && !scan.m_names.add(XmlDictionaryBudget::Kind::Text, value))
                return scan.refuse(Verdict::TooManyNames);
            if (!declaration)
                continue;
            if (++scan.m_namespaces > XmlBounds::MaxNamespaceDeclarations)
                return scan.refuse(Verdict::TooManyNamespaces);
            if (nameBytes > 6 + XmlBounds::MaxNamespacePrefixBytes)
                return scan.refuse(Verdict::PrefixTooLong);
        }
        scan.addNodes(1 + count);
    }

    static void onEnd(void* data, const XML_Char*)
    {
        Scan& scan = of(data);
        scan.endText();
        --scan.m_depth;
    }

    // libxml2 joins the text between two tags into one node, and CDATA
    // sections with nothing between them into one section, each within its
    // text limit.
    static void onCharacters(void* data, const XML_Char* text, int length)
    {
        Scan& scan = of(data);
        const size_t bytes = static_cast<size_t>(length);
        if (scan.m_inCdata) {
            scan.m_section += bytes;
            if (scan.m_section > XmlBounds::MaxTextBytes)
                scan.refuse(Verdict::SectionTooLong);
            return;
        }
        scan.m_cdataRun = false;
        if (scan.m_text < kKeptText) {
            scan.m_run.append(text, std::min(bytes, kKeptText - scan.m_text));
            scan.m_runBlank = scan.m_runBlank && std::all_of(text, text + bytes, isBlank);
        }
        scan.m_text += bytes;
        if (scan.m_text > XmlBounds::MaxTextBytes)
            scan.refuse(Verdict::TextTooLong);
    }

    static void onComment(void* data, const XML_Char* text)
    {
        Scan& scan = of(data);
        scan.endText();
        if (std::strlen(text) > XmlBounds::MaxTextBytes)
            return scan.refuse(Verdict::SectionTooLong);
        scan.addNodes(1);
    }

    static void onInstruction(void* data, const XML_Char* target, const XML_Char* body)
    {
        Scan& scan = of(data);
        scan.endText();
        if (std::strlen(target) > XmlBounds::MaxNameBytes)
            return scan.refuse(Verdict::NameTooLong);
        if (std::strlen(body) > XmlBounds::MaxTextBytes)
            return scan.refuse(Verdict::SectionTooLong);
        if (!scan.m_names.add(XmlDictionaryBudget::Kind::Name, target))
            return scan.refuse(Verdict::TooManyNames);
        scan.addNodes(1);
    }

    static void onCdataStart(void* data)
    {
        Scan& scan = of(data);
        const bool joined = scan.m_cdataRun;
        scan.endText();
        if (!joined)
            scan.m_section = 0;
        scan.m_inCdata = true;
        scan.addNodes(1);
    }

    static void onCdataEnd(void* data)
    {
        Scan& scan = of(data);
        scan.m_inCdata = false;
        scan.m_cdataRun = true;
    }

    // An element's or attribute's name libxml2 reads whole, counted into
    // its dictionary.
    bool acceptName(const XML_Char* name)
    {
        if (readInPart(name)) {
            refuse(Verdict::NameInPart);
            return false;
        }
        if (!m_names.add(XmlDictionaryBudget::Kind::Name, name)) {
            refuse(Verdict::TooManyNames);
            return false;
        }
        return true;
    }

    // Markup ends the text before it. libxml2 keeps a text node of up to
    // three bytes, or of blanks up to 60, in its dictionary.
    void endText()
    {
        m_cdataRun = false;
        if (m_text > 0 && (m_text <= 3 || (m_runBlank && m_text < kKeptText)) &&
            !m_names.add(XmlDictionaryBudget::Kind::Text, m_run))
            refuse(Verdict::TooManyNames);
        m_text = 0;
        m_run.clear();
        m_runBlank = true;
    }

    static constexpr size_t kKeptText = 60;

    XML_Parser m_parser;
    size_t m_nodes = 0;
    size_t m_namespaces = 0;
    size_t m_depth = 0;
    size_t m_text = 0;
    size_t m_section = 0;
    bool m_inCdata = false;
    // The last event closed a CDATA section.
    bool m_cdataRun = false;
    // The start of the text since the last markup, and whether it is blanks.
    std::string m_run;
    bool m_runBlank = true;
    XmlDictionaryBudget m_names;
};

// Expat asks the system for a salt of its hash tables at every parse, which
// costs more than reading a small frame: one drawn once, varied per parse,
// keeps the tables as unpredictable to a sender of names.
unsigned long hashSalt()
{
    static const unsigned long base = [] {
        std::random_device device;
        return (static_cast<unsigned long>(device()) << 32) ^ device();
    }();
    static std::atomic<unsigned long> parses{0};
    return base ^ (0x9E3779B97F4A7C15UL * ++parses);
}

} // namespace

namespace {

// The text to expat in pieces it takes as an int: it reads each token once.
XML_Status feed(XML_Parser parser, const char* data, size_t size, bool final)
{
    size_t at = 0;
    XML_Status status = XML_STATUS_OK;
    do {
        const size_t piece = std::min(size - at, static_cast<size_t>(INT_MAX / 2));
        at += piece;
        status = XML_Parse(parser, data + at - piece, static_cast<int>(piece), final && at == size);
    } while (status == XML_STATUS_OK && at < size);
    return status;
}

} // namespace

XmlBounds::Result XmlBounds::check(const char* data, size_t size)
{
    if (const void* nul = std::memchr(data, 0, size))
        return Result{Verdict::NulCharacter, static_cast<size_t>(static_cast<const char*>(nul) - data), nullptr};
    // The text is UTF-8 whatever its declaration says; no document type is
    // read, so no entity is ever declared or expanded.
    const Parser parser(XML_ParserCreate("UTF-8"));
    if (!parser)
        return Result{Verdict::NotWellFormed, 0, XML_ErrorString(XML_ERROR_NO_MEMORY)};
    XML_SetHashSalt(parser.get(), hashSalt());
    Scan scan(parser.get());
    // A tag past the attribute bound: expat reads up to it, so that a fault
    // before it is still told as the fault. Expat is given the text in one
    // call otherwise: text given in parts costs it a second pass to count
    // lines.
    XmlWideTag::Found wide;
    const bool hasWideTag = XmlWideTag::find(data, size, MaxAttributesPerTag, 2 * MaxNodes + 2, wide);
    const XML_Status status = feed(parser.get(), data, hasWideTag ? wide.end : size, !hasWideTag);
    if (scan.result.refused())
        return scan.result;
    if (status == XML_STATUS_OK)
        return hasWideTag ? Result{Verdict::TooManyAttributes, wide.tag, nullptr} : Result{};
    const XML_Index offset = XML_GetCurrentByteIndex(parser.get());
    return Result{Verdict::NotWellFormed, offset > 0 ? static_cast<size_t>(offset) : 0,
                  XML_ErrorString(XML_GetErrorCode(parser.get()))};
}

const char* XmlBounds::describe(Verdict verdict)
{
    static const std::string attributes =
        "a start tag carries more than " + std::to_string(MaxAttributesPerTag) + " attributes";
    static const std::string nodes =
        "the document holds more than " + std::to_string(MaxNodes) + " elements, attributes and other nodes";
    static const std::string section =
        "a comment, CDATA section or processing instruction is longer than " + std::to_string(MaxTextBytes) + " bytes";
    static const std::string text = "a text or a start tag is longer than " + std::to_string(MaxTextBytes) + " bytes";
    static const std::string name = "a name is longer than " + std::to_string(MaxNameBytes) + " bytes";
    static const std::string names = "the names of the document take more than " + std::to_string(MaxDictionaryBytes) +
                                     " bytes of libxml2's dictionary";
    static const std::string depth = "elements are nested more than " + std::to_string(MaxDepth) + " deep";
    static const std::string namespaces =
        "the document declares more than " + std::to_string(MaxNamespaceDeclarations) + " namespaces";
    static const std::string prefix =
        "the document declares a namespace prefix longer than " + std::to_string(MaxNamespacePrefixBytes) + " bytes";
    switch (verdict) {
    case Verdict::Within:
        return "nothing";
    case Verdict::NotWellFormed:
        return "the document is not well-formed";
    case Verdict::UnsupportedVersion:
        return "the document is of an XML version other than 1.x";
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
    case Verdict::TooDeep:
        return depth.c_str();
    case Verdict::NameTooLong:
        return name.c_str();
    case Verdict::TextTooLong:
        return text.c_str();
    case Verdict::SectionTooLong:
        return section.c_str();
    case Verdict::NulCharacter:
        return "the document holds a NUL character";
    case Verdict::TooManyNames:
        return names.c_str();
    case Verdict::NameInPart:
        return "a name of three parts is one libxml2 reads only in part";
    }
    return "nothing";
}
