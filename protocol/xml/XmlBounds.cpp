#include "protocol/xml/XmlBounds.h"

#include <expat.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>

static_assert(XmlBounds::MaxNameBytes == XML_MAX_NAME_LENGTH, "libxml2's name limit");
static_assert(XmlBounds::MaxTextBytes == XML_MAX_TEXT_LENGTH, "libxml2's text limit");

namespace {

using Verdict = XmlBounds::Verdict;

struct ParserFree
{
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<XML_ParserStruct, ParserFree>;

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
        scan.m_text = 0;
        if (++scan.m_depth > XmlBounds::MaxDepth)
            return scan.refuse(Verdict::TooDeep);
        if (std::strlen(name) > XmlBounds::MaxNameBytes)
            return scan.refuse(Verdict::NameTooLong);
        // libxml2 bounds a value by more than its characters where it holds
        // references: the whole tag, as written, stays within the bound.
        if (static_cast<size_t>(XML_GetCurrentByteCount(scan.m_parser)) > XmlBounds::MaxTextBytes)
            return scan.refuse(Verdict::TextTooLong);
        size_t count = 0;
        for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
            if (++count > XmlBounds::MaxAttributesPerTag)
                return scan.refuse(Verdict::TooManyAttributes);
            const size_t nameBytes = std::strlen(attribute[0]);
            if (nameBytes > XmlBounds::MaxNameBytes)
                return scan.refuse(Verdict::NameTooLong);
            if (std::strncmp(attribute[0], "xmlns", 5) != 0 || (nameBytes > 5 && attribute[0][5] != ':'))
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
        scan.m_text = 0;
        --scan.m_depth;
    }

    // libxml2 joins the text between two tags into one node, and the text
    // of a CDATA section into one section, each within its text limit.
    static void onCharacters(void* data, const XML_Char*, int length)
    {
        Scan& scan = of(data);
        size_t& run = scan.m_inCdata ? scan.m_section : scan.m_text;
        run += static_cast<size_t>(length);
        if (run > XmlBounds::MaxTextBytes)
            scan.refuse(scan.m_inCdata ? Verdict::SectionTooLong : Verdict::TextTooLong);
    }

    static void onComment(void* data, const XML_Char* text)
    {
        Scan& scan = of(data);
        scan.m_text = 0;
        if (std::strlen(text) > XmlBounds::MaxTextBytes)
            return scan.refuse(Verdict::SectionTooLong);
        scan.addNodes(1);
    }

    static void onInstruction(void* data, const XML_Char* target, const XML_Char* body)
    {
        Scan& scan = of(data);
        scan.m_text = 0;
        if (std::strlen(target) > XmlBounds::MaxNameBytes)
            return scan.refuse(Verdict::NameTooLong);
        if (std::strlen(body) > XmlBounds::MaxTextBytes)
            return scan.refuse(Verdict::SectionTooLong);
        scan.addNodes(1);
    }

    static void onCdataStart(void* data)
    {
        Scan& scan = of(data);
        scan.m_text = 0;
        scan.m_section = 0;
        scan.m_inCdata = true;
        scan.addNodes(1);
    }

    static void onCdataEnd(void* data)
    {
        Scan& scan = of(data);
        scan.m_inCdata = false;
        scan.m_text = 0;
    }

    XML_Parser m_parser;
    size_t m_nodes = 0;
    size_t m_namespaces = 0;
    size_t m_depth = 0;
    size_t m_text = 0;
    size_t m_section = 0;
    bool m_inCdata = false;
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

XmlBounds::Result XmlBounds::check(const char* data, size_t size)
{
    // The text is UTF-8 whatever its declaration says; no document type is
    // read, so no entity is ever declared or expanded.
    const Parser parser(XML_ParserCreate("UTF-8"));
    if (!parser)
        return Result{Verdict::NotWellFormed, 0, XML_ErrorString(XML_ERROR_NO_MEMORY)};
    XML_SetHashSalt(parser.get(), hashSalt());
    Scan scan(parser.get());
    // Given whole, in pieces expat takes as an int: it reads each token once.
    size_t at = 0;
    XML_Status status = XML_STATUS_OK;
    do {
        const size_t piece = std::min(size - at, static_cast<size_t>(INT_MAX / 2));
        at += piece;
        status = XML_Parse(parser.get(), data + at - piece, static_cast<int>(piece), at == size);
    } while (status == XML_STATUS_OK && at < size);
    if (scan.result.refused())
        return scan.result;
    if (status == XML_STATUS_OK)
        return Result{};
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
    }
    return "nothing";
}
