// The record events read their fields by one walk down the tree; every answer
// and every miss line must be what the XPath readers give for the same path.
#include "protocol/events/RecordEvent.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"

#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The first b has no c, so a walk that stays with the first matching element at each level would
// miss /R/b/c. The first c mixes text, a comment, an entity and a child element, which together
// must read as "one & inner end".
const char* const Document =
    "<?xml version=\"1.0\"?><!-- lead --><R a=\"root\">"
    "<b><x>no c here</x></b>"
    "<b id=\"2\"><c k=\"first\">one<!--n--> &amp; <i>inner</i> end</c><c k=\"second\">two</c></b>"
    "<b><c>three</c></b>"
    "<n:d xmlns:n=\"urn:n\">prefixed</n:d>"
    "<e xmlns=\"urn:e\"><f>in a default namespace</f></e>"
    "<g><![CDATA[<raw>]]></g><h/><h2.x-y_z>odd name</h2.x-y_z>"
    "<?pi data?></R>";

// Besides plain child steps and attributes, the list holds predicates, //, *, text(), a trailing
// slash and a relative path, so agreement is also required where a simple walk by names is not
// enough.
const char* const Paths[] = {"/R/b/c",        "/R/b/c/@k", "/R/b/@id",  "/R/@a",   "/R/b/x",
                             "/R/b/c/i",      "/R/d",      "/R/n:d",    "/R/e/f",  "/R/e",
                             "/R/g",          "/R/h",      "/R/h/@z",   "/R/none", "/S/b/c",
                             "/R/h2.x-y_z",   "/R",        "/R/b[2]/c", "//c",     "/R/*/c",
                             "/R/b/c/text()", "/R/b/",     "R/b/c",     "/R//c",   "/R/b/c/@missing",
                             "/R/none/@k"};

struct Read
{
    std::string text;
    std::vector<std::string> log;
};

Read throughXPath(const char* path, xmlXPathContextPtr context)
{
    // A capture of its own for each read, alive before the reader runs, keeps the lines of one
    // path apart from those of the next.
    ProtocolLogCapture log;
    Read read;
    // The attribute reader takes element path and name separately: "/R/b/c/@k" splits into
    // "/R/b/c" and "k". Without "/@" the pointer is null and the value reader gets the whole path.
    const char* at = std::strstr(path, "/@");
    read.text = at ? xpathAttribute(std::string(path, at).c_str(), at + 2, context) : xpathValue(path, context);
    read.log = log.sink().messages();
    return read;
}

Read throughRecord(const char* path, xmlXPathContextPtr context)
{
    ProtocolLogCapture log;
    Read read;
    read.text = RecordText::read(path, context);
    read.log = log.sink().messages();
    return read;
}

} // namespace

TEST(FieldRead, GivesTheXPathReadersAnswerAndMissLineForEveryPath)
{
    const XmlDocument document{std::string(Document)};
    ASSERT_TRUE(document);
    for (const char* path : Paths) {
        SCOPED_TRACE(path);
        const Read expected = throughXPath(path, document.xpathContext());
        const Read actual = throughRecord(path, document.xpathContext());
        EXPECT_EQ(actual.text, expected.text);
        EXPECT_EQ(actual.log, expected.log);
    }
    // Spot checks that the table means what it says.
    EXPECT_EQ(RecordText::read("/R/b/c", document.xpathContext()), "one & inner end");
    EXPECT_EQ(RecordText::read("/R/b/c/@k", document.xpathContext()), "first");
    // An unprefixed XPath name matches elements in no namespace, and f inherits the default one
    // from e.
    EXPECT_EQ(RecordText::read("/R/e/f", document.xpathContext()), "");
}
