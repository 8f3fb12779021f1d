#include "protocol/xml/XmlHelpers.h"

#include "protocol/xml/LogLine.h"
#include "protocol/xml/Utf8Char.h"
#include "protocol/xml/XmlBounds.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlInputText.h"
#include "protocol/xml/XmlSecretScope.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>

namespace {

bool isWordByte(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
}

// libxml2's message without what it quotes of the document: an entity name
// or the bytes it could not decode may be part of a password in the frame.
// A quote opens only after a non-word byte and closes only before one, so
// the apostrophe of "Couldn't" stays a letter.
std::string loggableMessage(const char* message)
{
    std::string text = message ? message : "";
    const size_t bytes = text.find("Bytes:");
    if (bytes != std::string::npos)
        text.erase(bytes);
    std::string out;
    out.reserve(text.size());
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!quoted) {
            out += c;
            quoted = c == '\'' && (i == 0 || !isWordByte(text[i - 1]));
        } else if (c == '\'' && (i + 1 == text.size() || !isWordByte(text[i + 1]))) {
            out += "...'";
            quoted = false;
        }
    }
    if (quoted)
        out += "...'";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The document this thread's dispatch step parsed and offers to its reader.
thread_local ParsedText* t_offered = nullptr;

const char* const kWithheld = "message withheld, the document holds a secret";

// Set while parseXml decodes a text itself: a fault it finds is reported
// by the refusal alone.
thread_local bool t_quiet = false;

class QuietScope
{
public:
    QuietScope() { t_quiet = true; }
    ~QuietScope() { t_quiet = false; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;
};

// The parse running on this thread: libxml2 reports each undefined prefix
// or odd character of a well-formed document, one report per node, so a
// document writes its first few lines and then one count.
constexpr unsigned long kReportLinesPerDocument = 10;

struct ParseInProgress
{
    xmlParserCtxtPtr context = nullptr;
    unsigned long reports = 0;
    unsigned long fatal = 0;
    unsigned long all = 0;
    // Nothing after a fatal error is about the document: not written.
    bool ended = false;
};
thread_local ParseInProgress* t_parse = nullptr;
thread_local XmlParseReports t_lastReports;

// The check in front of libxml2 admits no text that it fails, so this is a
// second line: it ends the parse at the next step without touching its
// input, the state libxml2 itself enters when an allocation fails.
// xmlStopParser is never called here: it frees the input while the function
// that is reporting still holds pointers into it, and reads them after the
// report returns.
void markParseEnded(xmlParserCtxtPtr context)
{
    context->instate = XML_PARSER_EOF;
    context->disableSAX = 1;
    // A converter's report reaches only this handler, not the parser: the
    // document is not well-formed, whatever libxml2 has seen of it.
    context->wellFormed = 0;
}

// True when this report is to be written.
bool countReport(int level)
{
    if (!t_parse)
        return true;
    const bool ended = t_parse->ended;
    ++t_parse->all;
    if (level == XML_ERR_FATAL)
        ++t_parse->fatal;
    if (level == XML_ERR_FATAL && t_parse->context) {
        markParseEnded(t_parse->context);
        t_parse->ended = true;
    }
    return !ended && ++t_parse->reports <= kReportLinesPerDocument;
}

void structuredError(void*, xmlErrorPtr error)
{
    if (t_quiet)
        return;
    if (!countReport(error ? error->level : XML_ERR_ERROR) || !error)
        return;
    // Parser errors carry the column in int2.
    if (XmlSecretScope::active())
        LogLine(2) << "XML error: line " << error->line << ", column " << error->int2 << ": code " << error->code
                   << " (" << kWithheld << ")";
    else
        LogLine(2) << "XML error: line " << error->line << ": " << loggableMessage(error->message);
}

// Older code paths of libxml2 still print through the generic handler.
void genericError(void*, const char* format, ...)
{
    if (t_quiet || !countReport(XML_ERR_ERROR))
        return;
    if (XmlSecretScope::active()) {
        LogLine(2) << "XML error: " << kWithheld;
        return;
    }
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    const std::string text = loggableMessage(buffer);
    if (!text.empty())
        LogLine(2) << "XML error: " << text;
}

// Set by refuseDocumentType during this thread's parse.
thread_local bool t_declaresType = false;

// SAX callback for "<!DOCTYPE name ...": the size check refuses every
// document type before libxml2 reads one, so this is a second line. With
// the parse marked ended, libxml2 reads the rest without building a
// declaration or expanding an entity.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    t_declaresType = true;
    markParseEnded(static_cast<xmlParserCtxtPtr>(context));
}

const char* const kBaseUrl = "dummy.xml";

// One line for a document refused before libxml2 reads it.
void refuseUnread(const char* text, size_t offset, const std::string& what)
{
    const long line = 1 + std::count(text, text + offset, '\n');
    LogLine(2) << "XML error: line " << line << ": " << what << "; refused unread";
}

} // namespace

void ensureXmlInit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Defaults for threads that libxml2 has not seen yet.
        xmlThrDefSetStructuredErrorFunc(nullptr, structuredError);
        xmlThrDefSetGenericErrorFunc(nullptr, genericError);
    });
    // libxml2 keeps its error handlers per thread; a thread that touched it
    // before the defaults above were set still needs its own.
    thread_local bool handlersInstalled = false;
    if (!handlersInstalled) {
        xmlSetStructuredErrorFunc(nullptr, structuredError);
        xmlSetGenericErrorFunc(nullptr, genericError);
        handlersInstalled = true;
    }
}

xmlDocPtr parseXml(const std::string& text)
{
    ensureXmlInit();
    if (t_offered && t_offered->offers(text))
        return t_offered->take();
    return parseXml(text.data(), text.size(), nullptr);
}

xmlDocPtr parseXml(const char* data, size_t size, const char* encoding, bool* declaresType, std::string* refusal)
{
    ensureXmlInit();
    t_lastReports = XmlParseReports{};
    if (declaresType)
        *declaresType = false;
    if (refusal)
        refusal->clear();
    if (!data || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    std::optional<XmlInputText> input;
    {
        const QuietScope quiet;
        input.emplace(data, size, encoding);
    }
    if (!input->readable()) {
        const std::string what = input->tooLarge() ? "the document takes more than " +
                                                         std::to_string(XmlInputText::MaxDecodedBytes / (1024 * 1024)) +
                                                         " MiB once decoded from " + input->decodedFrom()
                                 : input->unknownEncoding()
                                     ? "the document's encoding " + input->decodedFrom() + " has no converter"
                                     : "the document is not valid " + input->decodedFrom();
        refuseUnread(input->data(), input->size(), what);
        if (refusal)
            *refusal = what;
        return nullptr;
    }
    if (input->size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    // Checked before libxml2 reads a byte: libxml2 gets only text it reads
    // without a fatal error, within the bounds its work follows.
    const XmlBounds::Result bounds = XmlBounds::check(input->data(), input->size());
    if (bounds.refused()) {
        std::string what = XmlBounds::describe(bounds.verdict);
        // Expat's words often say it already: "not well-formed (invalid token)".
        if (bounds.fault && std::string_view(bounds.fault).rfind("not well-formed (", 0) == 0)
            what = std::string("the document is ") + bounds.fault;
        else if (bounds.fault)
            what += std::string(" (") + bounds.fault + ")";
        refuseUnread(input->data(), bounds.offset, what);
        if (declaresType && bounds.verdict == XmlBounds::Verdict::DocumentType)
            *declaresType = true;
        if (refusal)
            *refusal = what;
        return nullptr;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return nullptr;
    // The check above refuses every document type; this is a second line.
    context->sax->internalSubset = refuseDocumentType;
    t_declaresType = false;
    // Options: no network; no XML_PARSE_NOENT (entities stay unsubstituted),
    // no DTD loading, no XML_PARSE_HUGE (libxml2 keeps its depth limits). The
    // text is UTF-8 whatever its declaration says: libxml2 is not to convert
    // it again.
    const int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;
    ParseInProgress parse;
    parse.context = context;
    t_parse = &parse;
    // Read in place as a string: no copy, and no input buffer, whose
    // look-ahead limit refuses some well-formed documents of more than
    // 10,000,000 bytes. The check has refused any NUL inside the text, and
    // the byte after it is one.
    xmlDocPtr doc =
        xmlCtxtReadDoc(context, reinterpret_cast<const xmlChar*>(input->data()), kBaseUrl, nullptr, options);
    t_parse = nullptr;
    t_lastReports = XmlParseReports{parse.fatal, parse.all};
    const int line = context->input ? context->input->line : 0;
    xmlFreeParserCtxt(context);
    if (parse.reports > kReportLinesPerDocument)
        LogLine(2) << "XML error: ... and " << parse.reports - kReportLinesPerDocument
                   << " more reports of this document";
    if (!t_declaresType)
        return doc;
    t_declaresType = false;
    if (doc)
        xmlFreeDoc(doc);
    LogLine(2) << "XML error: line " << line << ": " << XmlBounds::describe(XmlBounds::Verdict::DocumentType)
               << "; refused unread";
    if (declaresType)
        *declaresType = true;
    if (refusal)
        *refusal = XmlBounds::describe(XmlBounds::Verdict::DocumentType);
    return nullptr;
}

XmlParseReports lastXmlParseReports()
{
    return t_lastReports;
}

ParsedText::ParsedText(const std::string& text)
    : m_text(text)
{
    m_doc = parseXml(text);
}

ParsedText::~ParsedText()
{
    if (m_offered && t_offered == this)
        t_offered = nullptr;
    if (m_doc && !m_taken)
        xmlFreeDoc(m_doc);
}

std::string ParsedText::rootName() const
{
    if (!m_doc)
        return {};
    const xmlNode* root = xmlDocGetRootElement(m_doc);
    return root ? reinterpret_cast<const char*>(root->name) : std::string();
}

void ParsedText::handOver()
{
    if (m_taken)
        return;
    m_offered = true;
    t_offered = this;
}

bool ParsedText::offers(const std::string& text) const
{
    if ((m_doc && m_taken) || text.size() != m_text.size())
        return false;
    return text.data() == m_text.data() || text.compare(m_text) == 0;
}

xmlDocPtr ParsedText::take()
{
    // A document is taken once: a reader that parses the same text again
    // gets its own. A text that did not parse fails every reader that asks,
    // without a second parse or report.
    if (!m_doc)
        return nullptr;
    m_taken = true;
    t_offered = nullptr;
    return m_doc;
}

namespace {

// Steps shared by xpathValue and xpathAttribute: the first selected element,
// or null after writing the miss line with the given prefix words.
xmlNodePtr firstElement(const char* expression, const char* what, const XPathObjectHolder& result)
{
    if (!result) {
        LogLine(1) << "Can't find " << what << "=" << expression;
        return nullptr;
    }
    if (result.nodeCount() == 0) {
        LogLine(1) << "Can't find " << what << " for node=" << expression;
        return nullptr;
    }
    xmlNodePtr node = result.node(0);
    if (!node || node->type != XML_ELEMENT_NODE) {
        LogLine(1) << "Can't find " << what << " is not node=" << expression;
        return nullptr;
    }
    return node;
}

} // namespace

std::string xpathValue(const char* expression, xmlXPathContextPtr context)
{
    if (!expression)
        expression = "";
    XPathObjectHolder result(expression, context);
    xmlNodePtr node = firstElement(expression, "value", result);
    return node ? nodeText(node) : std::string();
}

std::string xpathAttribute(const char* expression, const char* attribute, xmlXPathContextPtr context)
{
    if (!expression)
        expression = "";
    XPathObjectHolder result(expression, context);
    xmlNodePtr node = firstElement(expression, "attribute", result);
    return node ? nodeAttribute(node, attribute) : std::string();
}

std::string xpathValueOrEmpty(const std::string& expression, xmlXPathContextPtr context)
{
    if (expression.empty())
        return std::string();
    return xpathValue(expression.c_str(), context);
}

bool forEachNode(const char* expression, xmlXPathContextPtr context, const std::function<bool(xmlNodePtr)>& operation)
{
    const XPathObjectHolder nodes(expression, context);
    for (int i = 0; i < nodes.nodeCount(); ++i) {
        if (!operation(nodes.node(i)))
            return false;
    }
    return true;
}

XmlContent firstNodeContent(const char* expression, xmlXPathContextPtr context)
{
    const XPathObjectHolder nodes(expression, context);
    return XmlContent(nodes.node(0));
}

std::vector<std::string> allNodeTexts(const char* expression, xmlXPathContextPtr context)
{
    const XPathObjectHolder nodes(expression, context);
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(nodes.nodeCount()));
    for (int i = 0; i < nodes.nodeCount(); ++i)
        texts.push_back(XmlContent(nodes.node(i)).toString());
    return texts;
}

bool isElementNamed(const xmlNode* node, const char* name)
{
    return node && name && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

bool xmlElementExists(const std::string& xml, const std::string& expression)
{
    const XmlDocument document(xml);
    if (!document)
        return false;
    XPathObjectHolder result(expression, document.context());
    xmlNodePtr node = result.node(0);
    return node && node->type == XML_ELEMENT_NODE;
}

std::string nodeText(const xmlNode* node)
{
    return XmlContent::read(node);
}

std::string childText(const xmlNode* node, const std::string& name)
{
    if (!node)
        return std::string();
    return nodeText(findNodeByName(node->children, name));
}

std::string nodeAttribute(const xmlNode* node, const char* name)
{
    if (!node || !name)
        return std::string();
    // As xmlGetProp finds it, read as bounded as any text.
    return XmlContent::read(reinterpret_cast<const xmlNode*>(xmlHasProp(node, reinterpret_cast<const xmlChar*>(name))));
}

xmlNodePtr findNodeByName(xmlNodePtr first, const std::string& name)
{
    for (xmlNodePtr node = first; node; node = node->next) {
        if (node->name && name == reinterpret_cast<const char*>(node->name))
            return node;
    }
    return nullptr;
}

xmlNodePtr findElementByName(xmlNodePtr first, const char* name)
{
    if (!name)
        return nullptr;
    for (xmlNodePtr node = first; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && node->name && xmlStrcmp(node->name, BAD_CAST name) == 0)
            return node;
    }
    return nullptr;
}

std::string eventRootPath(const std::string& name, bool trailingSlash)
{
    std::string path = "/" + name + "Event";
    if (trailingSlash)
        path += "/";
    return path;
}

std::string eventPath(const std::string& name, const std::string& child)
{
    return eventRootPath(name, true) + "/" + child;
}

namespace {

const char32_t kReplacement = 0xFFFD;

bool isScalarValue(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

const char* entityFor(char c)
{
    switch (c) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

// The one escape of every writer: the output is always character data that
// parses, whatever bytes the text holds.
void appendEscaped(std::string& out, const char* data, size_t size)
{
    size_t i = 0;
    while (i < size) {
        const char byte = data[i];
        if (static_cast<unsigned char>(byte) < 0x80) {
            if (const char* entity = entityFor(byte))
                out += entity;
            else
                out += isXmlChar(static_cast<unsigned char>(byte)) ? byte : ' ';
            ++i;
            continue;
        }
        const Utf8Char d = Utf8Char::at(data, size, i);
        if (d.valid && isXmlChar(d.c))
            out.append(data + i, d.length);
        else
            appendUtf8(out, kReplacement);
        i += d.length;
    }
}

} // namespace

bool isXmlNameStartChar(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

namespace {

bool isNameChar(char32_t c)
{
    return isXmlNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

} // namespace

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isXmlName(const std::string& name)
{
    const size_t size = name.size();
    size_t i = 0;
    while (i < size) {
        const Utf8Char d = Utf8Char::at(name.data(), size, i);
        if (!d.valid || !(i == 0 ? isXmlNameStartChar(d.c) : isNameChar(d.c)))
            return false;
        i += d.length;
    }
    return size > 0;
}

bool acceptElementName(const std::string& name)
{
    if (isXmlName(name))
        return true;
    LogLine(1) << "Element name refused, not an XML name: \"" << name << "\"";
    return false;
}

std::string escapeXml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text.data(), text.size());
    return out;
}

std::string escapeXmlWide(const std::wstring& text)
{
    return escapeXml(toUtf8(text));
}

void appendElement(std::string& out, const char* name, const std::string& value)
{
    if (value.empty() || !acceptElementName(name ? name : ""))
        return;
    out += "<";
    out += name;
    out += ">";
    out += value;
    out += "</";
    out += name;
    out += ">";
}

std::string toUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        const char32_t c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(w));
        appendUtf8(out, isScalarValue(c) ? c : kReplacement);
    }
    return out;
}

std::wstring fromUtf8(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const Utf8Char d = Utf8Char::at(text.data(), text.size(), i);
        out += static_cast<wchar_t>(d.c);
        i += d.length;
    }
    return out;
}
