// The size check and libxml2 agree on what is well-formed. The program's
// own parse (parseXml: the check, then libxml2 with the program's error
// handler, its mark at the first fatal error, and the tree) runs on every
// input, and
//  - a text it hands to libxml2 must be read without a fatal report: libxml2
//    clears the mark in places and reads on from the middle of a construct
//    the check skipped, markup nothing counted;
//  - the tree it builds holds no document type, no attribute the text did
//    not carry (a default of a document type), no more nodes, attributes on
//    one tag or namespace declarations than the bounds;
//  - it finishes, decoding included, within a budget of CPU time that grows
//    with the text's size;
//  - a text that libxml2 read plainly (its own handling of errors, no mark)
//    finds not well-formed is one the check refuses.
// The last two compare the check with libxml2 on the same bytes, so they
// take UTF-8 input only, which parseXml reads as it is.
#include "FuzzLogSink.h"
#include "protocol/xml/XmlBounds.h"
#include "protocol/xml/XmlHelpers.h"

#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Counts
{
    size_t nodes = 0;
    size_t namespaces = 0;
    size_t widestTag = 0;
    // Attributes of each element in document order, declarations apart.
    std::vector<size_t> attributes;

    // The check counts a declaration as an attribute of its tag, and as a node.
    void tag(size_t attributeCount, size_t declarations)
    {
        const size_t width = attributeCount + declarations;
        nodes += 1 + width;
        namespaces += declarations;
        widestTag = std::max(widestTag, width);
        attributes.push_back(attributeCount);
    }
};

// Every node of a built tree that the check counts.
Counts countTree(const xmlDoc* doc)
{
    Counts found;
    const xmlNode* node = doc->children;
    while (node) {
        switch (node->type) {
        case XML_ELEMENT_NODE: {
            size_t attributes = 0;
            for (const xmlAttr* a = node->properties; a; a = a->next)
                ++attributes;
            size_t declarations = 0;
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
                ++declarations;
            found.tag(attributes, declarations);
            break;
        }
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
        case XML_CDATA_SECTION_NODE:
            ++found.nodes;
            break;
        default:
            break;
        }
        // Depth first without recursion: children, then siblings, then up.
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next)
            node = node->parent && node->parent->type != XML_DOCUMENT_NODE ? node->parent : nullptr;
        if (node)
            node = node->next;
    }
    return found;
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

[[noreturn]] void fail(const char* what, size_t value, const std::string& detail = std::string())
{
    std::fprintf(stderr, "the check and libxml2 disagree: %s (%zu)%s%s\n", what, value, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::abort();
}

// libxml2's slowest reads of a text within the bounds (many attributes on
// each tag, many nodes, megabytes of text) take a few hundred milliseconds
// here, sanitised; the check and libxml2 are linear, so the budget grows
// with the text, with room for a loaded machine.
double budgetSeconds(size_t size)
{
    return 1.0 + static_cast<double>(size) / (1024.0 * 1024.0);
}

// True when the bytes are read as UTF-8 by libxml2 on its own as well: no
// other encoding told by the first bytes (UTF-16, UCS-4, EBCDIC) or declared.
bool readAsUtf8(const std::string& text)
{
    const auto byte = [&text](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100u; };
    if (byte(0) == 0 || byte(1) == 0 || (byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0xFF && byte(1) == 0xFE) ||
        text.compare(0, 4, "\x4C\x6F\xA7\x94") == 0)
        return false;
    const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (text.compare(start, 5, "<?xml") != 0)
        return true;
    const size_t end = std::min(text.find('>', start), text.size());
    const size_t name = text.find("encoding", start);
    if (name >= end)
        return true;
    const size_t open = text.find_first_of("\"'", name);
    if (open >= end)
        return true;
    const size_t close = text.find(text[open], open + 1);
    if (close >= end)
        return true;
    std::string value = text.substr(open + 1, close - open - 1);
    for (char& c : value)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return value == "UTF-8" || value == "UTF8";
}

// libxml2 compares the attributes of a tag pair by pair, defaults of a
// document type included: a plain read of a text with more markup than the
// bounds could take minutes. An attribute needs a '=' between two '<', a
// default a quoted value.
bool plainReadFits(const std::string& text)
{
    size_t tags = 0;
    size_t equals = 0;
    size_t inTag = 0;
    size_t widest = 0;
    size_t quotes = 0;
    for (const char c : text) {
        if (c == '<') {
            ++tags;
            inTag = 0;
        } else if (c == '=') {
            ++equals;
            widest = std::max(widest, ++inTag);
        } else if (c == '"' || c == '\'') {
            ++quotes;
        }
    }
    if (tags + equals > XmlBounds::MaxNodes || widest > XmlBounds::MaxAttributesPerTag)
        return false;
    return text.find("<!DOCTYPE") == std::string::npos || quotes <= 2 * XmlBounds::MaxAttributesPerTag;
}

struct PlainRead
{
    bool wellFormed = false;
    bool documentType = false;
    size_t defaulted = 0;
    // libxml2's first fatal report, for the failure's line.
    std::string firstFatal;
    // Attributes the text carried on each element, in document order.
    std::vector<size_t> carried;
};

PlainRead* plainRead(void* context)
{
    return static_cast<PlainRead*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void plainStartElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                       int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                       const xmlChar** attributes)
{
    PlainRead* read = plainRead(context);
    read->carried.push_back(static_cast<size_t>(attributeCount - defaultedCount));
    read->defaulted += static_cast<size_t>(defaultedCount);
    xmlSAX2StartElementNs(context, name, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                          attributes);
}

void plainInternalSubset(void* context, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId)
{
    plainRead(context)->documentType = true;
    xmlSAX2InternalSubset(context, name, publicId, systemId);
}

void keepFirstFatal(void* context, xmlErrorPtr error)
{
    PlainRead* read = plainRead(context);
    if (!error || error->level != XML_ERR_FATAL || !read->firstFatal.empty())
        return;
    read->firstFatal = "line " + std::to_string(error->line) + ", code " + std::to_string(error->code) + ", " +
                       (error->message ? error->message : "");
    while (!read->firstFatal.empty() && read->firstFatal.back() == '\n')
        read->firstFatal.pop_back();
}

// libxml2 as it reads on its own: a fresh context, no network, no recovery,
// its reports dropped but the first fatal one.
PlainRead readPlainly(const std::string& text)
{
    PlainRead read;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return read;
    context->sax->startElementNs = plainStartElement;
    context->sax->internalSubset = plainInternalSubset;
    context->sax->serror = keepFirstFatal;
    context->sax->error = nullptr;
    context->sax->warning = nullptr;
    context->_private = &read;
    // A string input, as the program reads: a memory input's buffer has a
    // look-ahead limit of its own that refuses some well-formed texts of
    // more than 10,000,000 bytes. The check refuses a text holding a NUL.
    xmlDocPtr doc =
        xmlCtxtReadDoc(context, reinterpret_cast<const xmlChar*>(text.c_str()), "plain.xml", nullptr, XML_PARSE_NONET);
    read.wellFormed = doc != nullptr && context->wellFormed;
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    return read;
}

void expectWithinBounds(const Counts& found)
{
    if (found.widestTag > XmlBounds::MaxAttributesPerTag)
        fail("attributes on one tag in the tree", found.widestTag);
    if (found.nodes > XmlBounds::MaxNodes)
        fail("nodes in the tree", found.nodes);
    if (found.namespaces > XmlBounds::MaxNamespaceDeclarations)
        fail("namespace declarations in the tree", found.namespaces);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ensureXmlInit();
    FuzzLogSink::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(INT_MAX))
        return 0;
    // As the program holds it: parseXml reads the NUL after the end.
    const std::string text(reinterpret_cast<const char*>(data), size);

    const double start = cpuSeconds();
    xmlDocPtr tree = parseXml(text);
    const double spent = cpuSeconds() - start;
    // A report comes from libxml2 only, so from a text the check admitted.
    const XmlParseReports reports = lastXmlParseReports();
    if (reports.fatal > 0)
        fail("fatal reports of libxml2 on an admitted text", reports.fatal);
    const bool built = tree != nullptr;
    Counts inTree;
    if (tree) {
        if (tree->intSubset || tree->extSubset)
            fail("a document type in the tree", size);
        inTree = countTree(tree);
        xmlFreeDoc(tree);
    }
    expectWithinBounds(inTree);
    if (spent > budgetSeconds(size))
        fail("milliseconds of CPU time in parseXml", static_cast<size_t>(spent * 1000));

    if (!readAsUtf8(text))
        return 0;
    const bool admitted = !XmlBounds::check(text.data(), text.size()).refused();
    if (!admitted) {
        if (built)
            fail("a tree of a refused text", size);
        return 0;
    }
    if (!plainReadFits(text))
        return 0;
    const PlainRead plain = readPlainly(text);
    if (!plain.wellFormed)
        fail("an admitted text that libxml2 finds not well-formed", size, plain.firstFatal);
    if (plain.documentType)
        fail("an admitted text with a document type", size);
    if (plain.defaulted > 0)
        fail("defaulted attributes of an admitted text", plain.defaulted);
    if (built) {
        if (inTree.attributes.size() != plain.carried.size())
            fail("elements in the tree, against a plain read", inTree.attributes.size());
        for (size_t i = 0; i < plain.carried.size(); ++i)
            if (inTree.attributes[i] > plain.carried[i])
                fail("attributes in the tree the text did not carry", inTree.attributes[i] - plain.carried[i]);
    }
    return 0;
}
