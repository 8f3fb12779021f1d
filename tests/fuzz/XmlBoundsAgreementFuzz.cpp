// The size check and libxml2 agree on what is markup. Whenever the check
// lets a text through, neither the program's own parse (parseXml: decoding,
// the check and the tree, with the program's error handler) nor libxml2
// reading the same text on after every error (recovery) may find a start
// tag past the attribute bound, more nodes or more namespace declarations
// than the bounds, and each must finish, decoding included, within a small
// budget of CPU time. A text the check refuses is not read: the program's
// parse builds no tree of it.
#include "FuzzLogSink.h"
#include "protocol/xml/XmlBounds.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XmlInputText.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Counts
{
    size_t nodes = 0;
    size_t namespaces = 0;
    size_t widestTag = 0;

    // The check counts a declaration as an attribute of its tag, and as a node.
    void tag(size_t attributes, size_t declarations)
    {
        const size_t width = attributes + declarations;
        nodes += 1 + width;
        namespaces += declarations;
        if (width > widestTag)
            widestTag = width;
    }
};

Counts* counts(void* context)
{
    return static_cast<Counts*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void startElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int namespaceCount, const xmlChar**,
                  int attributeCount, int, const xmlChar**)
{
    counts(context)->tag(static_cast<size_t>(attributeCount), static_cast<size_t>(namespaceCount));
}

void comment(void* context, const xmlChar*)
{
    ++counts(context)->nodes;
}

void instruction(void* context, const xmlChar*, const xmlChar*)
{
    ++counts(context)->nodes;
}

void cdata(void* context, const xmlChar*, int)
{
    ++counts(context)->nodes;
}

// The program reads nothing past a document type, so nothing past one is
// counted. libxml2 is marked, not halted: halting it from a callback frees
// the input that its parser functions still point into.
void documentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    parser->disableSAX = 1;
    parser->instate = XML_PARSER_EOF;
}

void silent(void*, xmlErrorPtr) {}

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

[[noreturn]] void fail(const char* reader, const char* what, size_t value)
{
    std::fprintf(stderr, "%s read past the check: %s (%zu)\n", reader, what, value);
    std::abort();
}

// libxml2's slowest reads of a text within the bounds (many attributes on
// each tag, many nodes, megabytes in another encoding) take a few hundred
// milliseconds here, sanitised.
constexpr double kBudgetSeconds = 2.0;

void expectWithinBounds(const char* reader, const Counts& found, double spent)
{
    if (found.widestTag > XmlBounds::MaxAttributesPerTag)
        fail(reader, "attributes on one tag", found.widestTag);
    if (found.nodes > XmlBounds::MaxNodes)
        fail(reader, "nodes", found.nodes);
    if (found.namespaces > XmlBounds::MaxNamespaceDeclarations)
        fail(reader, "namespace declarations", found.namespaces);
    if (spent > kBudgetSeconds)
        fail(reader, "milliseconds of CPU time", static_cast<size_t>(spent * 1000));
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
    const char* text = reinterpret_cast<const char*>(data);

    double start = cpuSeconds();
    xmlDocPtr tree = parseXml(text, size, nullptr);
    double spent = cpuSeconds() - start;
    const bool built = tree != nullptr;
    Counts inTree;
    if (tree) {
        inTree = countTree(tree);
        xmlFreeDoc(tree);
    }
    expectWithinBounds("the program's parse", inTree, spent);

    start = cpuSeconds();
    const XmlInputText input(text, size, nullptr);
    if (!input.readable() || input.size() > static_cast<size_t>(INT_MAX) ||
        XmlBounds::check(input.data(), input.size()).refused()) {
        if (built)
            fail("the program's parse", "a tree of a refused text", size);
        return 0;
    }

    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return 0;
    std::memset(context->sax, 0, sizeof(xmlSAXHandler));
    context->sax->initialized = XML_SAX2_MAGIC;
    context->sax->startElementNs = startElement;
    context->sax->comment = comment;
    context->sax->processingInstruction = instruction;
    context->sax->cdataBlock = cdata;
    context->sax->internalSubset = documentType;
    context->sax->serror = silent;
    Counts found;
    context->_private = &found;

    const int options = XML_PARSE_NONET | XML_PARSE_RECOVER | (input.decoded() ? XML_PARSE_IGNORE_ENC : 0);
    xmlDocPtr doc =
        xmlCtxtReadMemory(context, input.data(), static_cast<int>(input.size()), "fuzz.xml", input.encoding(), options);
    spent = cpuSeconds() - start;
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    expectWithinBounds("libxml2 reading on after errors", found, spent);
    return 0;
}
