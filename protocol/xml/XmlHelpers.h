#pragma once

// XML reading and writing helpers of the protocol library.
//
// Reading (libxml2):
//  - ensureXmlInit(): initialises libxml2 once per process (std::call_once) and
//    routes its error messages to the protocol log instead of stderr. Every
//    parse entry point calls it; calling it again is cheap.
//  - parseXml(text): the one parse of everything read as XML. From memory,
//    without network access, DTD or entity substitution. Returns null for
//    text that is not well-formed XML, and for a document refused before
//    libxml2 reads a byte of it, with one "XML error: line N: ...; refused
//    unread" line saying why (XmlBounds): libxml2 reads only text that the
//    check found well-formed and within bounds, so it never meets a fatal
//    error. Refused besides: a document type (its entities would grow with
//    every text read), a start tag of more than
//    XmlBounds::MaxAttributesPerTag attributes, more than XmlBounds::MaxNodes
//    elements, attributes and other nodes (libxml2's time and memory follow
//    them), more than XmlBounds::MaxNamespaceDeclarations namespace
//    declarations or a prefix past XmlBounds::MaxNamespacePrefixBytes, and
//    libxml2's own limits on names, text (CDATA sections with nothing
//    between them together) and depth, past XmlBounds::MaxDictionaryBytes
//    of names, a NUL, and a name of three parts libxml2 reads only in part
//    ("a:b:1"). A document in another
//    encoding than UTF-8 is decoded first and read as UTF-8 (XmlInputText),
//    so the check sees what libxml2 reads; one whose bytes are not valid in
//    its encoding, or that would take more than XmlInputText::MaxDecodedBytes
//    once decoded, is refused unread. libxml2 reads the text in place: the
//    byte after it must be NUL, as a std::string's and a QByteArray's is.
//    A document writes at most 10 of libxml2's reports, then one "... and N
//    more" line.
//    Prefer the owner XmlDocument(text), which holds the document and its
//    XPath context, then XPathObjectHolder(expression, document.context()).
//    The overload on bytes takes an encoding that overrides the document's
//    (null: as declared), reports a refused document type, and gives what
//    was refused in words (empty when nothing was).
//  - xpathValue(expression, context): text content of the first node the
//    expression selects; "" when nothing (or a non-element) is selected. A miss
//    writes one level-1 line: "Can't find value=" (bad expression),
//    "Can't find value for node=" (nothing selected) or
//    "Can't find value is not node=" (not an element), each + expression.
//  - xpathAttribute(expression, attribute, context): the named attribute of the
//    first selected element; same miss lines with "attribute" for "value".
//    A present element without the attribute gives "" and no line.
//  - xmlElementExists(xml, expression): the text parses and the expression
//    selects an element first.
//  - nodeText, childText, nodeAttribute (each at most
//    XmlContent::MaxTextBytes), findNodeByName (first node of a
//    sibling chain with that name; libxml2 names character data "text", so a
//    search for "text" may hit it).
//  - findElementByName: the same over element nodes only, for children
//    such as "text" that character data would otherwise shadow.
//
//  - xpathValueOrEmpty(expression, context): xpathValue, but an empty
//    expression reads as "" without a line.
//  - forEachNode(expression, context, operation): operation on each selected
//    node in document order until one returns false; false then, true
//    otherwise (also when nothing is selected or the expression fails).
//  - firstNodeContent(expression, context): the content of the first selected
//    node, no content when nothing is selected; no log line.
//  - allNodeTexts(expression, context): the content of every selected node in
//    document order.
//  - isElementNamed(node, name): node is an element of exactly that name
//    (character data and comments never are).
//
// Paths: eventRootPath("X", false) "/XEvent", with true "/XEvent/";
// eventPath("X", "child") "/XEvent//child" (a descendant step).
//
// Writing:
//  - escapeXml: the one escape of every writer, so that any text comes out
//    as character data that parses: the five XML specials to entities; the
//    C0 control bytes that XML 1.0 forbids (all below 0x20 except tab, LF,
//    CR; NUL too, which ends nothing) become a blank; invalid UTF-8 (broken or overlong sequences,
//    encoded surrogates, values above U+10FFFF) and U+FFFE, U+FFFF become
//    U+FFFD, one per broken sequence as fromUtf8 reads it; every other
//    character is copied.
//  - escapeXmlWide: toUtf8 then escapeXml.
//  - appendElement(out, name, value): "<name>value</name>" with the value as
//    given (the caller escapes with escapeXml), nothing when the value is
//    empty. A name that is not an XML name writes nothing and one log line.
//  - isXmlChar(c): XML 1.0's Char production.
//  - isXmlNameStartChar(c): XML 1.0's NameStartChar (fifth edition).
//  - isXmlName(name): a UTF-8 text that is an XML 1.0 Name (fifth edition);
//    false for the empty text and for invalid UTF-8.
//  - acceptElementName(name): isXmlName, and one log line when it is not.
//
// Conversions: toUtf8 / fromUtf8 never throw; a bad sequence or a code point
// that is no Unicode scalar value becomes U+FFFD. wchar_t is 32 bits here.
//
// All functions may run on several threads at once, each on its own document.

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "protocol/xml/XmlContent.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

void ensureXmlInit();
xmlDocPtr parseXml(const std::string& text);
xmlDocPtr parseXml(const char* data, size_t size, const char* encoding, bool* declaresType = nullptr,
                   std::string* refusal = nullptr);

// What libxml2 reported while it read the text of this thread's last
// parseXml that reached it (zero for a text refused unread): the check in
// front of it admits only text that libxml2 reads without a fatal error.
struct XmlParseReports
{
    unsigned long fatal = 0;
    unsigned long all = 0;
};
XmlParseReports lastXmlParseReports();

// A text parsed once on the dispatch path: the document whose root names the
// handler is the one the handler's reader gets. While it lives, the next
// parseXml of the same text on this thread takes the document instead of
// parsing again, so a document is read, and reported, once.
class ParsedText
{
public:
    explicit ParsedText(const std::string& text);
    ~ParsedText();
    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;

    // Null when the text is not well-formed XML.
    xmlDocPtr doc() const { return m_doc; }
    // The root element's name as libxml2 gives it (prefix kept when it is
    // not declared); empty without a document or root.
    std::string rootName() const;
    // Offers the document to the next parseXml of the same text on this
    // thread; a text that did not parse is offered as a failure to every
    // parseXml of it while this object lives, so it is reported once.
    void handOver();
    // The document went to a reader.
    bool taken() const { return m_taken; }

private:
    friend xmlDocPtr parseXml(const std::string& text);
    bool offers(const std::string& text) const;
    xmlDocPtr take();

    const std::string& m_text;
    xmlDocPtr m_doc = nullptr;
    bool m_offered = false;
    bool m_taken = false;
};

std::string xpathValue(const char* expression, xmlXPathContextPtr context);
std::string xpathAttribute(const char* expression, const char* attribute, xmlXPathContextPtr context);
bool xmlElementExists(const std::string& xml, const std::string& expression);

std::string nodeText(const xmlNode* node);
std::string childText(const xmlNode* node, const std::string& name);
std::string nodeAttribute(const xmlNode* node, const char* name);
xmlNodePtr findNodeByName(xmlNodePtr first, const std::string& name);
xmlNodePtr findElementByName(xmlNodePtr first, const char* name);

std::string xpathValueOrEmpty(const std::string& expression, xmlXPathContextPtr context);
bool forEachNode(const char* expression, xmlXPathContextPtr context, const std::function<bool(xmlNodePtr)>& operation);
XmlContent firstNodeContent(const char* expression, xmlXPathContextPtr context);
std::vector<std::string> allNodeTexts(const char* expression, xmlXPathContextPtr context);
bool isElementNamed(const xmlNode* node, const char* name);

std::string eventRootPath(const std::string& name, bool trailingSlash);
std::string eventPath(const std::string& name, const std::string& child);

std::string escapeXml(const std::string& text);
std::string escapeXmlWide(const std::wstring& text);
void appendElement(std::string& out, const char* name, const std::string& value);
bool isXmlChar(char32_t c);
bool isXmlNameStartChar(char32_t c);
bool isXmlName(const std::string& name);
bool acceptElementName(const std::string& name);

std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);
