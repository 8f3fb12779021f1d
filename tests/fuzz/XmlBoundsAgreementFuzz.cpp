// The size check and libxml2 agree on what is markup. Whenever the check
// lets a text through, libxml2 reading the same text, and reading on after
// every error (recovery), may find no start tag past the attribute bound, no
// more nodes and no more namespace declarations than the bounds, and must
// finish within a small budget of CPU time. A text the check refuses is not
// read.
#include "protocol/xml/XmlBounds.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XmlInputText.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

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
};

Counts* counts(void* context)
{
    return static_cast<Counts*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void startElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int namespaceCount, const xmlChar**,
                  int attributeCount, int, const xmlChar**)
{
    Counts* c = counts(context);
    // The check counts a declaration as an attribute of its tag, and as a node.
    const size_t tag = static_cast<size_t>(namespaceCount) + static_cast<size_t>(attributeCount);
    c->nodes += 1 + tag;
    c->namespaces += static_cast<size_t>(namespaceCount);
    if (tag > c->widestTag)
        c->widestTag = tag;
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

// As the program's parse: a document type ends the read where it starts.
void documentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

void silent(void*, xmlErrorPtr) {}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void fail(const char* what, size_t value)
{
    std::fprintf(stderr, "libxml2 read past the check: %s (%zu)\n", what, value);
    std::abort();
}

// libxml2's slowest reads of a text within the bounds (many attributes on
// each tag, many nodes) take a few milliseconds here, sanitised.
constexpr double kBudgetSeconds = 2.0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ensureXmlInit();
    xmlSetStructuredErrorFunc(nullptr, silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const XmlInputText input(reinterpret_cast<const char*>(data), size, nullptr);
    if (!input.readable() || input.size() > static_cast<size_t>(INT_MAX) ||
        XmlBounds::check(input.data(), input.size()).refused())
        return 0;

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

    const double start = cpuSeconds();
    const int options = XML_PARSE_NONET | XML_PARSE_RECOVER | (input.decoded() ? XML_PARSE_IGNORE_ENC : 0);
    xmlDocPtr doc =
        xmlCtxtReadMemory(context, input.data(), static_cast<int>(input.size()), "fuzz.xml", input.encoding(), options);
    const double spent = cpuSeconds() - start;
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);

    if (found.widestTag > XmlBounds::MaxAttributesPerTag)
        fail("attributes on one tag", found.widestTag);
    if (found.nodes > XmlBounds::MaxNodes)
        fail("nodes", found.nodes);
    if (found.namespaces > XmlBounds::MaxNamespaceDeclarations)
        fail("namespace declarations", found.namespaces);
    if (spent > kBudgetSeconds)
        fail("milliseconds of CPU time", static_cast<size_t>(spent * 1000));
    return 0;
}
